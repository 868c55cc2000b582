#include "platform/drive_serial_win.h"

#include <winioctl.h>

#include "platform/ata_serial.h"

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

class SystemDrives final : public DriveControl {
 public:
  std::optional<std::vector<std::uint8_t>> Send(int drive, DWORD code, std::span<const std::uint8_t> input,
                                                std::size_t reply_size) override {
    const std::wstring path = L"\\\\.\\PhysicalDrive" + std::to_wstring(drive);
    Handle handle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr));
    if (!handle.valid()) return std::nullopt;
    std::vector<std::uint8_t> reply(reply_size);
    DWORD returned = 0;
    if (!DeviceIoControl(handle.get(), code, const_cast<std::uint8_t*>(input.data()), DWORD(input.size()),
                         reply.data(), DWORD(reply.size()), &returned, nullptr)) {
      return std::nullopt;
    }
    reply.resize(returned);
    return reply;
  }
};

}  // namespace

DriveControl& SystemDriveControl() {
  static SystemDrives drives;
  return drives;
}

std::string DriveSerial(DriveControl& drives, int drive) {
  if (drive < 0 || drive > 255) return "";
  SENDCMDINPARAMS in{};
  in.irDriveRegs.bCommandReg = kIdentifyDevice;
  in.irDriveRegs.bSectorCountReg = 1;
  in.irDriveRegs.bSectorNumberReg = 1;
  in.irDriveRegs.bDriveHeadReg = static_cast<BYTE>(0xA0 | ((drive & 1) << 4));
  in.bDriveNumber = static_cast<BYTE>(drive);
  in.cBufferSize = kIdentifyBlockSize;
  const auto* request = reinterpret_cast<const std::uint8_t*>(&in);
  const std::optional<std::vector<std::uint8_t>> reply = drives.Send(
      drive, SMART_RCV_DRIVE_DATA, std::span(request, sizeof in), sizeof(SENDCMDOUTPARAMS) + kIdentifyBlockSize);
  const std::size_t block_at = offsetof(SENDCMDOUTPARAMS, bBuffer);
  if (!reply || reply->size() < block_at + kIdentifyBlockSize) return "";
  return AtaSerialNumber(std::span(reply->data() + block_at, kIdentifyBlockSize), /*words_as_stored=*/true);
}

}  // namespace platform
