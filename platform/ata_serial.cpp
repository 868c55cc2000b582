/*
 * Copies the twenty serial bytes out of the identify block, undoes the byte swap within each word
 * when asked, cuts at the first zero byte and trims white space from both ends.
 */
#include "platform/ata_serial.h"

#include <utility>

namespace platform {

namespace {

constexpr std::size_t kSerialOffset = 20;
constexpr std::size_t kSerialLength = 20;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

std::string AtaSerialNumber(std::span<const std::uint8_t> identify, bool words_as_stored) {
  if (identify.size() < kSerialOffset + kSerialLength) return "";
  std::string serial(identify.begin() + kSerialOffset, identify.begin() + kSerialOffset + kSerialLength);
  if (words_as_stored) {
    // Stored bytes "BADC" become "ABCD"; with an even length of twenty, no byte is left unpaired.
    for (std::size_t i = 0; i + 1 < serial.size(); i += 2) std::swap(serial[i], serial[i + 1]);
  }
  // With no zero byte, all twenty bytes stay.
  serial.resize(serial.find('\0') == std::string::npos ? serial.size() : serial.find('\0'));
  std::size_t first = 0;
  while (first < serial.size() && IsSpace(serial[first])) ++first;
  std::size_t last = serial.size();
  while (last > first && IsSpace(serial[last - 1])) --last;
  // A serial of only white space ends with first equal to last and gives "".
  return serial.substr(first, last - first);
}

}  // namespace platform
