// The serial number of a physical drive on Windows, and the way to the
// drive it is read through, which a test can stand in for.
//
// DriveSerial sends ATA IDENTIFY DEVICE to physical drive n by
// SMART_RCV_DRIVE_DATA and gives the serial of the identification block
// (ata_serial.h). That needs the drive opened for reading and writing, which
// takes an administrator's rights; a drive that cannot be opened so, or that
// refuses the command, gives "". No other query stands in for it: the
// storage stack's serial has forms of its own, and the identifier the
// service knows a machine by must not change with the rights of its user.
//
// Internal to platform/ (and its tests). Any thread.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

class DriveControl {
 public:
  virtual ~DriveControl() = default;
  // The reply of physical drive `drive`, opened for reading and writing, to
  // the device control `code` with `input`: at most `reply_size` bytes, or
  // nothing when the drive cannot be opened so or refuses.
  virtual std::optional<std::vector<std::uint8_t>> Send(int drive, DWORD code, std::span<const std::uint8_t> input,
                                                        std::size_t reply_size) = 0;
};

// \\.\PhysicalDriveN of this machine.
DriveControl& SystemDriveControl();

std::string DriveSerial(DriveControl& drives, int drive);

}  // namespace platform
