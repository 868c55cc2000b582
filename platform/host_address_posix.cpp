/*
 * Asks getaddrinfo for IPv4 results only and formats the first one with inet_ntop; once obtained,
 * the result list is freed by the unique_ptr on every path, and any failure gives an empty string.
 */
#include "platform/host_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <memory>

namespace platform {

std::string ResolveHostAddress(std::string_view host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(std::string(host).c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return "";
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, freeaddrinfo);
  char dotted[INET_ADDRSTRLEN] = {};
  const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  if (inet_ntop(AF_INET, &address->sin_addr, dotted, sizeof dotted) == nullptr) return "";
  return dotted;
}

}  // namespace platform
