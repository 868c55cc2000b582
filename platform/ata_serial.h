// The serial number inside an ATA IDENTIFY DEVICE block.
//
// The serial occupies words 10 to 19 (bytes 20 to 39). Each 16-bit word holds
// two characters, the first in its high byte, so a block stored as
// little-endian words has every pair of bytes swapped against reading order;
// `words_as_stored` says whether that swap is still to be undone (the raw
// block of the drive) or already done (blocks some systems hand out in
// reading order). The result is cut at a zero byte and trimmed of white space
// at both ends; "" when the block is too short. Pure function, any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace platform {

std::string AtaSerialNumber(std::span<const std::uint8_t> identify, bool words_as_stored);

}  // namespace platform
