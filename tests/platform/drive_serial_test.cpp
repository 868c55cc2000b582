// The drive serial on Windows against drives of the test's own making.
#include "platform/drive_serial_win.h"

#include <gtest/gtest.h>
#include <winioctl.h>

#include <cstring>
#include <map>

namespace {

// Drives that answer the device controls they are given answers for and
// refuse the rest; every request is kept.
class FakeDrives : public platform::DriveControl {
 public:
  // The request is recorded before the lookup, so refused requests are counted too. An answer
  // longer than `reply_size` is cut to it, as a device would truncate its reply.
  std::optional<std::vector<std::uint8_t>> Send(int drive, DWORD code, std::span<const std::uint8_t> input,
                                                std::size_t reply_size) override {
    requests.push_back({drive, code, std::vector<std::uint8_t>(input.begin(), input.end())});
    auto found = answers.find({drive, code});
    if (found == answers.end()) return std::nullopt;
    std::vector<std::uint8_t> reply = found->second;
    if (reply.size() > reply_size) reply.resize(reply_size);
    return reply;
  }

  struct Request {
    int drive;
    DWORD code;
    std::vector<std::uint8_t> input;
  };
  // Keyed by drive number and control code; a pair with no entry is refused.
  std::map<std::pair<int, DWORD>, std::vector<std::uint8_t>> answers;
  std::vector<Request> requests;
};

// The reply to SMART_RCV_DRIVE_DATA: an identification block with `serial`
// in words 10 to 19, each word's bytes as the drive stores them.
std::vector<std::uint8_t> SmartReply(std::string serial) {
  serial.resize(20, ' ');
  // The block sits at bBuffer inside SENDCMDOUTPARAMS, and the 512 bytes added to the whole
  // structure's size hold it with room to spare. The serial is word-swapped with i ^ 1 and padded
  // with spaces.
  std::vector<std::uint8_t> reply(sizeof(SENDCMDOUTPARAMS) + 512);
  std::uint8_t* block = reply.data() + offsetof(SENDCMDOUTPARAMS, bBuffer);
  for (std::size_t i = 0; i < 20; ++i) block[20 + (i ^ 1)] = static_cast<std::uint8_t>(serial[i]);
  return reply;
}

// What the storage stack tells a user without administrator rights.
std::vector<std::uint8_t> StorageReply(const char* serial) {
  // The vector starts zeroed, so the serial after the descriptor ends with a zero byte as long as
  // it is shorter than the 64 spare bytes.
  std::vector<std::uint8_t> reply(sizeof(STORAGE_DEVICE_DESCRIPTOR) + 64);
  auto* descriptor = reinterpret_cast<STORAGE_DEVICE_DESCRIPTOR*>(reply.data());
  // Size covers the whole reply, so the serial offset lies inside it.
  descriptor->Size = DWORD(reply.size());
  descriptor->SerialNumberOffset = sizeof(STORAGE_DEVICE_DESCRIPTOR);
  std::memcpy(reply.data() + descriptor->SerialNumberOffset, serial, std::strlen(serial));
  return reply;
}

// Only the SMART reply counts. A storage-stack serial is never taken in its place, and a reply of
// 100 bytes, too short to hold a block, gives nothing.
TEST(DriveSerial, ReadFromTheIdentificationBlockOnly) {
  struct Case {
    const char* name;
    std::map<std::pair<int, DWORD>, std::vector<std::uint8_t>> answers;
    int drive;
    std::string serial;
  } cases[] = {
      {"identified", {{{0, SMART_RCV_DRIVE_DATA}, SmartReply("  WD-WCC4N1234567")}}, 0, "WD-WCC4N1234567"},
      {"the second drive", {{{1, SMART_RCV_DRIVE_DATA}, SmartReply("S3Z9NB0K123456X")}}, 1, "S3Z9NB0K123456X"},
      {"not opened, or the command refused", {}, 0, ""},
      {"refused, though the storage stack has a serial",
       {{{0, IOCTL_STORAGE_QUERY_PROPERTY}, StorageReply("0025_38B5_71B0_4F1C.")}}, 0, ""},
      {"a reply too short for a block", {{{0, SMART_RCV_DRIVE_DATA}, std::vector<std::uint8_t>(100)}}, 0, ""},
      {"no such drive number", {}, -1, ""},
  };
  // A fresh fake per case keeps answers and requests from leaking between cases.
  for (Case& c : cases) {
    FakeDrives drives;
    drives.answers = c.answers;
    EXPECT_EQ(platform::DriveSerial(drives, c.drive), c.serial) << c.name;
  }
}

// One answered request means no other control is tried once the identification succeeds. The input
// must be exactly a SENDCMDINPARAMS asking for a 512-byte block from drive 1.
TEST(DriveSerial, AsksTheDriveForItsIdentification) {
  FakeDrives drives;
  drives.answers[{1, SMART_RCV_DRIVE_DATA}] = SmartReply("X");
  ASSERT_EQ(platform::DriveSerial(drives, 1), "X");
  ASSERT_EQ(drives.requests.size(), 1u);
  const auto& request = drives.requests[0];
  EXPECT_EQ(request.drive, 1);
  ASSERT_EQ(request.input.size(), sizeof(SENDCMDINPARAMS));
  SENDCMDINPARAMS in;
  std::memcpy(&in, request.input.data(), sizeof in);
  EXPECT_EQ(in.irDriveRegs.bCommandReg, 0xEC);
  // For drive 1 the head register is 0xB0, which the failure message calls the second device of
  // its channel.
  EXPECT_EQ(in.irDriveRegs.bDriveHeadReg, 0xB0) << "the second device of its channel";
  EXPECT_EQ(in.bDriveNumber, 1);
  EXPECT_EQ(in.cBufferSize, 512u);
}

}  // namespace
