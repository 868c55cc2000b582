// Code page conversions at the edges of the system.
//
// Every text inside the tool is code page 936 (GBK) bytes. These routines
// convert such text to and from UTF-16 and UTF-8, always naming code page 936
// explicitly and never consulting the process locale.
//
// Contract:
//  - All routines are pure functions of their arguments; any thread may call
//    them at any time. Each returns a new value owned by the caller.
//  - They never fail as a whole. Input that cannot be decoded becomes U+FFFD
//    (one per undecodable byte or cut-off sequence); a character that code
//    page 936 cannot hold becomes '?', the code page's default character.
//  - Zero bytes and zero units pass through like any other character.
//  - U+FEFF (a byte-order mark, or a zero-width no-break space) has no
//    place in code page 936 and converts to nothing.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

std::u16string Cp936ToUtf16(std::string_view gbk);
std::string Utf16ToCp936(std::u16string_view utf16);

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

std::string Cp936ToUtf8(std::string_view gbk);
std::string Utf8ToCp936(std::string_view utf8);

// Utf8ToCp936 with what stands where code page 936 falls short left to the
// caller: for every character that the code page lacks (one Utf8ToCp936
// writes as '?' or drops) and every byte that starts no UTF-8 character,
// `unheld` is given the output so far, to append to, the character's UTF-8
// bytes (the one byte, from 0x80 up, that starts none) and what Utf8ToCp936
// writes in its place. Everything else converts as by Utf8ToCp936.
using UnheldWriter = std::function<void(std::string& out, std::string_view character, std::string_view converted)>;
std::string Utf8ToCp936Keeping(std::string_view utf8, const UnheldWriter& unheld);

// Utf16ToCp936 for texts of any size: the same result, through a table of
// the basic plane made once, so that a pasted text of a hundred megabytes
// converts at memory speed.
std::string Utf16ToCp936ByTable(std::u16string_view utf16);
// Cp936ToUtf16 the same way: writes the units into `out`, which has room
// for one unit per byte of `gbk` (never more are needed), and gives how many
// it wrote. Made for texts of megabytes: the table costs some milliseconds
// the first time.
size_t Cp936ToUtf16ByTable(std::string_view gbk, char16_t* out);
// Cp936ToUtf8 the same way, for output of megabytes.
std::string Cp936ToUtf8ByTable(std::string_view gbk);

}  // namespace platform
