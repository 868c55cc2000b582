// Drive serials come from the HDIO_GET_IDENTITY request on /dev/sda,
// /dev/sdb, ... (physical drive n is the n-th disk of the sd family): it hands
// out the 512-byte identification block with the serial already in reading
// order, the same 20 bytes the drive reports. It needs the rights to open the
// device; without them, or for drives that are not ATA, the serial is "".
//
// Adapters are listed in the order of their interface index, which is the
// order in which the system brought them up and the order it reports them
// in; the loopback device has no hardware address and is left out, as the
// adapter lists of other systems leave it out.
#include "platform/device_facts.h"

#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/hdreg.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "platform/ata_serial.h"
#include "platform/device_fact_forms.h"

namespace platform {

namespace {

constexpr std::size_t kIdentifyBlockSize = 512;

class PosixDeviceFacts final : public DeviceFacts {
 public:
  std::string DriveSerial(int drive) override {
    if (drive < 0 || drive >= 26) return "";
    const std::string path = std::string("/dev/sd") + static_cast<char>('a' + drive);
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "";
    std::array<std::uint8_t, kIdentifyBlockSize> identify{};
    const bool read = ioctl(fd, HDIO_GET_IDENTITY, identify.data()) == 0;
    close(fd);
    return read ? AtaSerialNumber(identify, /*words_as_stored=*/false) : "";
  }

  std::string ProcessorIdentification() override { return CpuidProcessorIdentification(); }

  std::vector<std::string> AdapterAddresses() override {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    std::vector<std::pair<int, std::string>> adapters;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
      if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) continue;
      if ((entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
      const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
      adapters.emplace_back(link->sll_ifindex, AdapterAddressText(link->sll_addr, link->sll_halen));
    }
    freeifaddrs(list);
    std::stable_sort(adapters.begin(), adapters.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> addresses;
    for (auto& adapter : adapters) addresses.push_back(std::move(adapter.second));
    return addresses;
  }
};

}  // namespace

DeviceFacts& SystemDeviceFacts() {
  static PosixDeviceFacts facts;
  return facts;
}

}  // namespace platform
