// What the tool hands to the system's browser or a web view: web addresses
// only.
//
// IsWebAddress is true for an absolute http:// or https:// address (the
// scheme in any case) with a host, and without what could make it more than
// one address on a command line: control characters, spaces or double
// quotes. Everything else is false: file: and other schemes, UNC paths
// (\\host\share\x.exe), relative addresses, the empty text. Texts are code
// page 936 bytes; bytes of 0x80 and above (a Chinese path or query) are
// allowed. Pure function, any thread.
#pragma once

#include <string_view>

namespace toolkit {

bool IsWebAddress(std::string_view address);

}  // namespace toolkit
