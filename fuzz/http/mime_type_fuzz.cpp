// LookupMimeType with arbitrary names, checked against the lookup rules
// written out directly over the media-type table the MIME script is made
// from: the part after the last "/" or "\", lower-cased; the extension after
// its last "."; a bare name counts only without a directory part. As in the
// script's patterns, only the name's first line (up to CR or LF) is searched
// for those marks. Names with bytes outside ASCII are checked only for giving
// a type of the table or none (the script lower-cases them by Unicode rules).
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

#include "text/text.h"
#include "http/mime_types.h"
#include "fuzz/fuzz_check.h"

namespace {

struct Table {
  std::map<std::string, std::string, std::less<>> type_of_extension;
  std::map<std::string, bool, std::less<>> is_type;
};

const Table& TheTable() {
  static const Table table = [] {
    Table read;
    std::ifstream file(MIME_TABLE_PATH);
    for (std::string line; std::getline(file, line);) {
      const text::Pieces fields = text::Split(line, "\t");
      read.is_type[std::string(fields.at(1))] = true;
      if (fields.size() < 3) continue;
      for (std::string_view extension : text::Split(fields[2], " ")) {
        read.type_of_extension[std::string(extension)] = std::string(fields[1]);
      }
    }
    FUZZ_CHECK(read.type_of_extension.size() == 1063);  // the table the script holds
    return read;
  }();
  return table;
}

// What /^.*[marks]/ leaves: the text after the last mark of the first line.
std::string_view AfterLastMark(std::string_view text, std::string_view marks) {
  std::string_view first_line = text.substr(0, text.find_first_of("\r\n"));
  size_t mark = first_line.find_last_of(marks);
  return mark == std::string_view::npos ? text : text.substr(mark + 1);
}

std::string ReferenceType(std::string_view name) {
  const std::string last = text::LowerCase(AfterLastMark(name, "/\\"));
  const std::string_view extension = AfterLastMark(last, ".");
  const bool has_path = last.size() < name.size();
  const bool has_dot = static_cast<long>(extension.size()) < static_cast<long>(last.size()) - 1;
  if (!has_dot && has_path) return {};
  auto found = TheTable().type_of_extension.find(extension);
  return found == TheTable().type_of_extension.end() ? std::string() : found->second;
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (text::IsLeadByte(c) || c == '\0') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view name(reinterpret_cast<const char*>(data), size);
  const text::Text type = http::LookupMimeType(name);
  if (IsAscii(name)) {
    FUZZ_CHECK(type == ReferenceType(name));
  } else {
    FUZZ_CHECK(type.empty() || TheTable().is_type.contains(type));
  }
  return 0;
}
