// Texts of UTF-8 and UTF-16 files taken through a job with every character
// kept, for output in UTF-8.
//
// The jobs work on code page 936 text, where a character the code page lacks
// would become '?'. In kept form such a character stands in the text as its
// UTF-8 bytes, each followed by the byte FF. To the jobs every such pair is
// a double-byte character (its first byte lies above 0x7F), so no separator
// and no line end is ever found inside one; and as FF is no byte of any code
// page 936 character, the pairs are told apart from the characters around
// them, which keep their code page 936 bytes. (Where the text before a pair
// ends inside a character to the jobs, after the code page's single-byte
// "€", an FF first ends it, as the window's '?' would.) So wherever the
// window can hold the characters, the kept form is the window's text and the
// job's output is the window's; Utf8OfKeptText then gives the characters
// back.
//
// Contract: pure functions, any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/text.h"
#include "text/text_encoding.h"

namespace batch {

// What an input box would hold once a file of `bytes` in `encoding` (Utf8,
// Utf16Le or Utf16Be, as DetectTextEncoding finds it) is dropped on it (the
// box's line ends, the text up to its first zero character, no leading
// byte-order mark), with the characters code page 936 lacks in kept form.
// Bytes of UTF-8 that start no character, and units of UTF-16 that are no
// character (a surrogate alone, a lone last byte), become U+FFFD, in kept
// form too; `replaced` is raised by their number.
text::Text KeptTextOfFile(std::string bytes, text::TextEncoding encoding, uint64_t* replaced);

// The UTF-8 of a text in kept form: Cp936ToUtf8ByTable for the code page's
// characters, their own UTF-8 for the pairs.
std::string Utf8OfKeptText(std::string_view text);

}  // namespace batch
