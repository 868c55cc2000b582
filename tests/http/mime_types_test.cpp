/*
 * Checks the generated MIME script and LookupMimeType against a tab-separated table read from
 * MIME_TABLE_PATH. Table() parses the file once and caches the rows. The shape test checks the
 * table itself. The script tests load MimeScript() into a ScriptHost and compare its maps with
 * JSON built from the same rows. The lookup tests compare LookupMimeType with a fresh host calling
 * the script's getType, and the last test repeats lookups on threads that start and end many
 * times.
 */
#include "http/mime_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "text/text.h"
#include "http/mime_script.h"
#include "http/script_host.h"

namespace http {
namespace {

// One table entry: the map name, the type, and its extensions, which may be none.
struct TableRow {
  std::string map;
  std::string type;
  std::vector<std::string> extensions;
};

// Each line splits on tabs into map, type and an optional third field of space-separated
// extensions. fields.at throws on a line with fewer than two fields, and a line without a third
// field gives a row with no extensions. A file that cannot be opened yields no rows, so the count
// checks below fail rather than crash.
std::vector<TableRow> ReadTable() {
  std::ifstream file(MIME_TABLE_PATH);
  std::vector<TableRow> rows;
  for (std::string line; std::getline(file, line);) {
    const text::Pieces fields = text::Split(line, "\t");
    TableRow row{std::string(fields.at(0)), std::string(fields.at(1)), {}};
    if (fields.size() > 2) {
      for (std::string_view extension : text::Split(fields[2], " ")) {
        row.extensions.emplace_back(extension);
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

const std::vector<TableRow>& Table() {
  // A function-local static, so the file is read once, on first use, and every test shares the
  // rows.
  static const std::vector<TableRow> table = ReadTable();
  return table;
}

// The map as JSON.stringify writes it.
std::string MapAsJson(const std::string& map) {
  // Rows of the map are emitted in table order with no spaces. For example, a single standard row
  // image/png with extensions png and apng gives {"image/png":["png","apng"]}, and a row with no
  // extensions gives an empty array.
  std::string json = "{";
  for (const TableRow& row : Table()) {
    if (row.map != map) continue;
    // The comma goes before every type except the first, which is detected by json still holding
    // only the opening brace.
    if (json.size() > 1) json += ",";
    json += "\"" + row.type + "\":[";
    for (std::size_t i = 0; i < row.extensions.size(); ++i) {
      json += (i ? ",\"" : "\"") + row.extensions[i] + "\"";
    }
    json += "]";
  }
  return json + "}";
}

bool IsSpecialSubtype(const std::string& type) {
  // With no slash, find gives npos and npos + 1 wraps to 0, so the whole type is taken as the
  // subtype.
  const std::string subtype = type.substr(type.find('/') + 1);
  return subtype.starts_with("vnd.") || subtype.starts_with("x-") || subtype.starts_with("prs.");
}

text::Text FreshHostLookup(std::string_view name) {
  ScriptHost host;
  host.ExecuteStatement(MimeScript());
  return host.Run("getType", name);
}

TEST(MimeScriptTest, TableHasTheExpectedShape) {
  const auto& table = Table();
  std::size_t extensions = 0, empty = 0;
  std::vector<std::string> all;
  for (const TableRow& row : table) {
    extensions += row.extensions.size();
    empty += row.extensions.empty();
    // A row is in the other map exactly when its subtype starts with vnd., x- or prs., and no
    // other row is in it.
    EXPECT_EQ(row.map == "other", IsSpecialSubtype(row.type)) << row.type;
    for (const std::string& extension : row.extensions) {
      // Extensions are at most 12 characters, already lower case and free of dots.
      EXPECT_LE(extension.size(), 12u) << extension;
      EXPECT_EQ(extension, text::LowerCase(extension));
      EXPECT_EQ(extension.find('.'), std::string::npos) << extension;
      all.push_back(extension);
    }
  }
  // Fixed counts of rows, of extensions over all rows, and of rows with no extension; the script
  // test below expects the same numbers.
  EXPECT_EQ(table.size(), 837u);
  EXPECT_EQ(extensions, 1063u);
  EXPECT_EQ(empty, 17u);
  // Sorting puts any repeated extension next to its twin, so adjacent_find finding nothing proves
  // each extension appears once in the whole table.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "extensions are distinct";
}

TEST(MimeScriptTest, TextIsAsciiWithCrLfLines) {
  const std::string_view script = MimeScript();
  // Every byte of the script must be below 0x80.
  EXPECT_TRUE(std::all_of(script.begin(), script.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  std::size_t line_ends = 0;
  // Counts CRLF pairs, stepping past each one found so the pairs never overlap.
  for (std::size_t at = script.find("\r\n"); at != std::string_view::npos;
       at = script.find("\r\n", at + 2)) {
    ++line_ends;
  }
  // The script must have more line ends than the table has rows.
  EXPECT_GT(line_ends, 837u);
  // Equal counts of LF, CR and CRLF mean each CR and each LF belongs to a CRLF pair.
  EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), line_ends) << "no lone LF";
  EXPECT_EQ(std::count(script.begin(), script.end(), '\r'), line_ends) << "no lone CR";
  EXPECT_TRUE(script.ends_with("\r\n"));
}

TEST(MimeScriptTest, MapsHoldTheTableInItsOrder) {
  ScriptHost host;
  // ASSERT stops the test if the script does not run, since every later Eval depends on it.
  ASSERT_TRUE(host.ExecuteStatement(MimeScript())) << host.LastError();
  // Each map serializes to the same text MapAsJson builds, so the types, the extension lists and
  // their order all match the table.
  EXPECT_EQ(host.Eval("JSON.stringify(standard)"), MapAsJson("standard"));
  EXPECT_EQ(host.Eval("JSON.stringify(other)"), MapAsJson("other"));
  // _types has one key per extension, 1063 in all, which the shape test showed are distinct.
  EXPECT_EQ(host.Eval("Object.keys(_types).length"), "1063");
  // Counts types, extensions and empty lists over both maps inside the script, using the script's
  // own CRLF line ends.
  const char* const kCounts =
      "(function () {\r\n"
      "  var types = 0, extensions = 0, empty = 0;\r\n"
      "  var maps = [standard, other];\r\n"
      "  for (var m = 0; m < maps.length; m++) {\r\n"
      "    for (var type in maps[m]) {\r\n"
      "      types++;\r\n"
      "      extensions += maps[m][type].length;\r\n"
      "      if (maps[m][type].length == 0) empty++;\r\n"
      "    }\r\n"
      "  }\r\n"
      "  return types + ' ' + extensions + ' ' + empty;\r\n"
      "})()";
  EXPECT_EQ(host.Eval(kCounts), "837 1063 17");
  // In the script text, other is declared before standard.
  EXPECT_LT(MimeScript().find("var other"), MimeScript().find("var standard"));
}

TEST(LookupMimeTypeTest, EveryExtensionOfTheTableGivesItsType) {
  for (const TableRow& row : Table()) {
    for (const std::string& extension : row.extensions) {
      // Prefixing file. makes each extension the part after the last dot.
      EXPECT_EQ(LookupMimeType("file." + extension), row.type) << extension;
    }
  }
}

TEST(LookupMimeTypeTest, NamesAsAFreshHostRunningTheWholeScriptSeesThem) {
  struct Case {
    const char* name;
    const char* type;
  } cases[] = {
      {"photo.JPG", "image/jpeg"},
      {"Photo.Jpeg", "image/jpeg"},
      {"archive.tar.gz", "application/gzip"},
      {"dir/photo.png", "image/png"},
      {"C:\\dir\\photo.png", "image/png"},
      {"a/b\\c.txt", "text/plain"},
      {"jpg", "image/jpeg"},
      {".jpg", "image/jpeg"},
      {"dir/jpg", ""},
      {"dir/.jpg", ""},
      {"name.", ""},
      {"file.unknownext", ""},
      {"README", ""},
      {"", ""},
      {"app.apk", "application/vnd.android.package-archive"},
      {"\xD5\xD5\xC6\xAC.mp3", "audio/mpeg"},  // a GBK name
      {"dir.d/file", ""},
      // Names of what every script object inherits are not in the table.
      {"a.constructor", ""},
      {"__proto__", ""},
      {"x.hasownproperty", ""},
  };
  // Each name goes through both the C++ lookup and getType in a host built just for it, and both
  // must give the expected type. The cases show that matching ignores case and takes the part
  // after the last dot of the last path segment, with either slash as separator. A bare extension
  // is accepted with or without a dot, but not one after a directory, and names of inherited
  // script members find nothing.
  for (const Case& c : cases) {
    EXPECT_EQ(LookupMimeType(c.name), c.type) << c.name;
    EXPECT_EQ(FreshHostLookup(c.name), c.type) << c.name;
  }
}

// Threads come and go, as the program's workers do: one that ends must leave
// nothing behind that a later thread, or the end of the program, trips over.
TEST(LookupMimeTypeTest, ThreadsLookUpIndependently) {
  const char* names[] = {"a.png", "b.json", "c.zip", "d.mp4"};
  const std::vector<std::string> expected{"image/png", "application/json", "application/zip", "video/mp4"};
  // Thirty rounds of four fresh threads, each doing twenty lookups, so threads start and end many
  // times over.
  for (int round = 0; round < 30; ++round) {
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
      // Each thread has its own name and result slot, so no two threads write the same element;
      // results are compared only after every join.
      threads.emplace_back([&, i] {
        for (int n = 0; n < 20; ++n) results[i] = LookupMimeType(names[i]);
      });
    }
    for (std::thread& thread : threads) thread.join();
    ASSERT_EQ(results, expected) << "round " << round;
  }
}

}  // namespace
}  // namespace http
