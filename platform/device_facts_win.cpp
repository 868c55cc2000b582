// Drive serials come from \\.\PhysicalDriveN: first the ATA identification
// block by IOCTL_SMART_RCV_DRIVE_DATA (words as the drive stores them), and
// where that is refused (no rights, not an ATA drive) the serial the storage
// stack reports by IOCTL_STORAGE_QUERY_PROPERTY. Adapters come from
// GetAdaptersInfo in its order; it lists no loopback adapter.
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <winioctl.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/ata_serial.h"
#include "platform/device_fact_forms.h"
#include "platform/device_facts.h"

namespace platform {
namespace {

constexpr BYTE kIdentifyDevice = 0xEC;  // ATA IDENTIFY DEVICE
constexpr std::size_t kIdentifyBlockSize = 512;

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

std::string SmartSerial(HANDLE drive, int number) {
  SENDCMDINPARAMS in{};
  in.irDriveRegs.bCommandReg = kIdentifyDevice;
  in.irDriveRegs.bSectorCountReg = 1;
  in.irDriveRegs.bSectorNumberReg = 1;
  in.irDriveRegs.bDriveHeadReg = static_cast<BYTE>(0xA0 | ((number & 1) << 4));
  in.bDriveNumber = static_cast<BYTE>(number);
  in.cBufferSize = kIdentifyBlockSize;
  std::vector<std::uint8_t> out(sizeof(SENDCMDOUTPARAMS) + kIdentifyBlockSize);
  DWORD returned = 0;
  if (!DeviceIoControl(drive, SMART_RCV_DRIVE_DATA, &in, sizeof in, out.data(), DWORD(out.size()), &returned, nullptr)) {
    return "";
  }
  const auto* result = reinterpret_cast<const SENDCMDOUTPARAMS*>(out.data());
  return AtaSerialNumber(std::span<const std::uint8_t>(result->bBuffer, kIdentifyBlockSize), /*words_as_stored=*/true);
}

std::string StorageSerial(HANDLE drive) {
  STORAGE_PROPERTY_QUERY query{};
  query.PropertyId = StorageDeviceProperty;
  query.QueryType = PropertyStandardQuery;
  std::vector<std::uint8_t> out(4096);
  DWORD returned = 0;
  if (!DeviceIoControl(drive, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, out.data(), DWORD(out.size()),
                       &returned, nullptr) ||
      returned < sizeof(STORAGE_DEVICE_DESCRIPTOR)) {
    return "";
  }
  const auto* descriptor = reinterpret_cast<const STORAGE_DEVICE_DESCRIPTOR*>(out.data());
  if (descriptor->SerialNumberOffset == 0 || descriptor->SerialNumberOffset >= returned) return "";
  const char* serial = reinterpret_cast<const char*>(out.data() + descriptor->SerialNumberOffset);
  const std::size_t length = strnlen(serial, returned - descriptor->SerialNumberOffset);
  // The same trimming as the identification block's, on text in reading order.
  std::vector<std::uint8_t> block(20 + length, 0);
  std::memcpy(block.data() + 20, serial, length);
  return AtaSerialNumber(block, /*words_as_stored=*/false);
}

class WindowsDeviceFacts final : public DeviceFacts {
 public:
  std::string DriveSerial(int drive) override {
    if (drive < 0) return "";
    const std::wstring path = L"\\\\.\\PhysicalDrive" + std::to_wstring(drive);
    Handle handle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr));
    if (!handle.valid()) {
      Handle query_only(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
      return query_only.valid() ? StorageSerial(query_only.get()) : "";
    }
    std::string serial = SmartSerial(handle.get(), drive);
    return serial.empty() ? StorageSerial(handle.get()) : serial;
  }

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
