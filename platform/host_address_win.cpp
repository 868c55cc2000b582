// Winsock needs WSAStartup before the resolver may be used; the process keeps
// it for its lifetime. An empty name is refused here: Windows would resolve
// it to this machine, where the resolver of Linux finds nothing.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <memory>

#include "platform/host_address.h"

namespace platform {
namespace {

bool StartWinsockOnce() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

}  // namespace

std::string ResolveHostAddress(std::string_view host) {
  if (host.empty() || !StartWinsockOnce()) return "";
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(std::string(host).c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return "";
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, freeaddrinfo);
  char dotted[INET_ADDRSTRLEN] = {};
  auto* address = reinterpret_cast<sockaddr_in*>(found->ai_addr);
  if (inet_ntop(AF_INET, &address->sin_addr, dotted, sizeof dotted) == nullptr) return "";
  return dotted;
}

}  // namespace platform
