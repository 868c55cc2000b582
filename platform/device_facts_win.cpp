// Drive serials come from the ATA identification block of
// \\.\PhysicalDriveN (drive_serial_win.h). Adapters come from
// GetAdaptersInfo in its order; it lists no loopback adapter.
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include <cstdint>
#include <vector>

#include "platform/device_fact_forms.h"
#include "platform/device_facts.h"
#include "platform/drive_serial_win.h"

namespace platform {
namespace {

class WindowsDeviceFacts final : public DeviceFacts {
 public:
  std::string DriveSerial(int drive) override { return platform::DriveSerial(SystemDriveControl(), drive); }

  std::string ProcessorIdentification() override { return CpuidProcessorIdentification(); }

  std::vector<std::string> AdapterAddresses() override {
    ULONG size = 0;
    if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW) return {};
    std::vector<std::uint8_t> buffer(size);
    auto* list = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
    if (GetAdaptersInfo(list, &size) != NO_ERROR) return {};
    std::vector<std::string> addresses;
    for (const IP_ADAPTER_INFO* adapter = list; adapter != nullptr; adapter = adapter->Next) {
      addresses.push_back(AdapterAddressText(adapter->Address, adapter->AddressLength));
    }
    return addresses;
  }
};

}  // namespace

DeviceFacts& SystemDeviceFacts() {
  static WindowsDeviceFacts facts;
  return facts;
}

}  // namespace platform
