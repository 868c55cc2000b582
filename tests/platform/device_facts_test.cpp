/*
 * Covers machine facts: the ATA serial taken from bytes 20..39 of an identification block in
 * either byte order, MD5 digests in lowercase hex, the fixed shapes the system's processor,
 * adapter and drive facts must take, and host names resolved to their first IPv4 address.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <regex>
#include <string>

#include "platform/ata_serial.h"
#include "platform/device_facts.h"
#include "platform/host_address.h"
#include "platform/digest.h"

namespace {

// An identification block with `serial` at bytes 20..39 (padded with `pad`),
// laid out as a drive stores it (each word's bytes swapped) when `stored`.
std::array<std::uint8_t, 512> IdentifyBlock(std::string serial, char pad, bool stored) {
  // Pads the serial to the 20 bytes it occupies. When `stored` is set, i ^ 1 swaps the two bytes
  // of each 16-bit word, so serial byte 0 lands at block byte 21 and byte 1 at byte 20.
  serial.resize(20, pad);
  std::array<std::uint8_t, 512> block{};
  for (std::size_t i = 0; i < 20; ++i) block[20 + (stored ? i ^ 1 : i)] = static_cast<std::uint8_t>(serial[i]);
  return block;
}

TEST(AtaSerialNumber, ReadsWordsTenToNineteenInReadingOrderTrimmed) {
  struct Case {
    std::string serial;
    char pad;
    std::string expected;
  } cases[] = {
      {"WD-WCC4N1234567", ' ', "WD-WCC4N1234567"},
      {"     S3Z9NB0K123456X", ' ', "S3Z9NB0K123456X"},  // drives pad at the front too
      {"ABCDEFGHIJKLMNOPQRST", ' ', "ABCDEFGHIJKLMNOPQRST"},
      {"Z1E2", '\0', "Z1E2"},
      {"", ' ', ""},
  };
  // Each layout read with its matching flag gives the same serial, trimmed of padding at both
  // ends, whether the padding is spaces or zero bytes.
  for (const Case& c : cases) {
    EXPECT_EQ(platform::AtaSerialNumber(IdentifyBlock(c.serial, c.pad, true), true), c.expected) << c.serial;
    EXPECT_EQ(platform::AtaSerialNumber(IdentifyBlock(c.serial, c.pad, false), false), c.expected) << c.serial;
  }
  // An odd-length serial as stored shows why the swap matters.
  EXPECT_EQ(platform::AtaSerialNumber(IdentifyBlock("ABC", ' ', true), false), "BA C");
  // A block under 40 bytes cannot hold bytes 20..39, so the result is empty.
  std::array<std::uint8_t, 39> too_short{};
  EXPECT_EQ(platform::AtaSerialNumber(too_short, true), "");
}

TEST(Md5Hex, KnownDigestsInLowerCase) {
  EXPECT_EQ(platform::Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(platform::Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(platform::Md5Hex(std::string("\0\xFF", 2)), "d07d34efac6328007ad67c7e0a985e00");
}

TEST(SystemDeviceFacts, GiveTheFixedFormsOrNothing) {
  platform::DeviceFacts& facts = platform::SystemDeviceFacts();
  const std::string processor = facts.ProcessorIdentification();
#if defined(__x86_64__) || defined(__i386__)
  // On x86 the processor identification is four groups of eight uppercase hex digits joined by
  // hyphens; elsewhere it is empty.
  EXPECT_TRUE(std::regex_match(processor, std::regex("[0-9A-F]{8}(-[0-9A-F]{8}){3}"))) << processor;
#else
  EXPECT_EQ(processor, "");
#endif
  for (const std::string& address : facts.AdapterAddresses()) {
    EXPECT_TRUE(address.empty() || std::regex_match(address, std::regex("[0-9A-F]{2}(-[0-9A-F]{2}){5}"))) << address;
  }
  // A drive serial is at most the 20 bytes of its field and never begins or ends with a space.
  for (int drive : {0, 1}) {
    const std::string serial = facts.DriveSerial(drive);
    EXPECT_LE(serial.size(), 20u);
    if (!serial.empty()) {
      EXPECT_TRUE(serial.front() != ' ' && serial.back() != ' ') << serial;
    }
  }
  // A negative drive number gives an empty serial.
  EXPECT_EQ(facts.DriveSerial(-1), "");
  EXPECT_EQ(facts.ProcessorIdentification(), processor) << "the same machine gives the same facts";
}

TEST(ResolveHostAddress, FirstIpv4AddressOrNothing) {
  EXPECT_EQ(platform::ResolveHostAddress("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(platform::ResolveHostAddress("localhost"), "127.0.0.1");
  EXPECT_EQ(platform::ResolveHostAddress("no-such-host.invalid"), "");
  EXPECT_EQ(platform::ResolveHostAddress(""), "");
}

}  // namespace
