/*
 * Turns the batch program's arguments into a CommandLine: a help or version request, one error
 * line, or BatchOptions to run. ParseCommandLine makes a fresh Parser, whose Run picks the command
 * from the first argument, sets that command's default columns, then walks the rest. Anything not
 * starting with '-', and everything after "--", goes to the inputs, and each option passes through
 * TakeOption and Apply. The first error stops the walk and is the one reported. Helpers parse
 * sizes, column lists and separators, and DefaultMemoryBudget and HelpText supply the memory
 * default and the usage text.
 */
#include "batch/batch_options.h"

#include <algorithm>
#include <optional>

#include "platform/code_page.h"
#include "platform/memory_size.h"
#include "platform/temporary_file.h"

namespace batch {
namespace {

// The highest column any list may name; lists start at 1 or 2, so bit 0 of the 11-bit sets always
// stays clear.
constexpr int kLastColumn = 10;

// One accepted option: its name after "--", its letter after "-" (0 when it has none), and whether
// it needs a value.
struct Option {
  std::string_view long_name;
  char short_name;
  bool takes_value;
};

// A name found here can still be refused when BelongsTo does not give it to the running command.
constexpr Option kOptions[] = {
    {"columns", 'c', true},  {"columns1", '1', true},    {"columns2", '2', true},
    {"text1-first", 0, false}, {"text2-first", 0, false}, {"old-separator", 's', true},
    {"new-separator", 'n', true}, {"output", 'o', true}, {"utf8", 0, false},
    {"lf", 0, false},        {"memory", 'm', true},      {"temporary-folder", 'T', true},
    {"help", 'h', false},
};

// The options each command accepts besides the common ones.
bool BelongsTo(std::string_view option, BatchJob job) {
  // Any name not listed below, such as output or the separators, is accepted by both commands.
  if (option == "columns") return job == BatchJob::kExtract;
  if (option == "columns1" || option == "columns2" || option == "text1-first" || option == "text2-first" ||
      option == "memory" || option == "temporary-folder") {
    return job == BatchJob::kMerge;
  }
  return true;
}

// Exact, whole-name match, so a prefix such as "col" finds nothing.
const Option* FindLong(std::string_view name) {
  for (const Option& option : kOptions) {
    if (option.long_name == name) return &option;
  }
  return nullptr;
}

const Option* FindShort(char name) {
  for (const Option& option : kOptions) {
    // Entries whose letter is 0 are skipped, so text1-first, utf8 and the like can only be given
    // by their long names.
    if (option.short_name && option.short_name == name) return &option;
  }
  return nullptr;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// "1048576", "64K", "256M", "2G" (K, M, G and T are powers of 1024); at
// least one byte, and no more than 2^62.
std::optional<uint64_t> ByteCount(std::string_view text) {
  // Trimming comes before the suffix is removed, so "64 K" keeps an inner space and fails as a
  // non-digit.
  text = Trimmed(text);
  int shift = 0;
  if (!text.empty()) {
    switch (text.back()) {
      case 'k': case 'K': shift = 10; break;
      case 'm': case 'M': shift = 20; break;
      case 'g': case 'G': shift = 30; break;
      case 't': case 'T': shift = 40; break;
      default: break;
    }
  }
  if (shift != 0) text.remove_suffix(1);
  // At most 18 digits keep the value below 10^18, under 2^63, so the loop cannot overflow; a bare
  // suffix such as "K" leaves nothing and fails.
  if (text.empty() || text.size() > 18) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + uint64_t(c - '0');
  }
  // The value is at most 2^(62 - shift), so the shifted result is at most 2^62. "64K" gives 64 <<
  // 10 = 65536, while "0" and "0M" are refused.
  if (value == 0 || value > (uint64_t(1) << (62 - shift))) return std::nullopt;
  return value << shift;
}

std::optional<int> ColumnNumber(std::string_view text) {
  text = Trimmed(text);
  // Three digits at most keep the value below 1000; whether it lies within the columns is left to
  // Columns.
  if (text.empty() || text.size() > 3) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

class Parser {
 public:
  CommandLine Run(const std::vector<std::string>& args) {
    // A first argument of "help" is the help command itself; after that, -h, --help or --version
    // anywhere before "--" wins, and the first one met decides.
    if (!args.empty() && args[0] == "help") return {CommandLine::kHelp, {}, {}};
    for (const std::string& arg : args) {
      if (arg == "--") break;
      if (arg == "-h" || arg == "--help") return {CommandLine::kHelp, {}, {}};
      if (arg == "--version") return {CommandLine::kVersion, {}, {}};
    }
    if (args.empty()) return Fail("no command given: use 'extract' or 'merge'");
    // Each command starts from the window's defaults: extract keeps column 1, and merge keeps text
    // 1's column 1 and text 2's columns 2, 3 and 4. A columns option replaces these rather than
    // adding to them.
    if (args[0] == "extract") {
      options_.job = BatchJob::kExtract;
      options_.columns.set(1);
    } else if (args[0] == "merge") {
      options_.job = BatchJob::kMerge;
      options_.columns.set(1);
      options_.columns2.set(2).set(3).set(4);
    } else {
      return Fail("unknown command '" + args[0] + "': use 'extract' or 'merge'");
    }
    // Kept for the "unknown option ... for extract" message.
    command_ = args[0];
    bool options_ended = false;
    // Stops at the first error, so later arguments are neither read nor reported.
    for (size_t i = 1; i < args.size() && error_.empty(); ++i) {
      const std::string& arg = args[i];
      // A lone "-", an empty argument, anything not starting with '-', and everything after "--"
      // are input paths; "--" itself is dropped.
      if (options_ended || arg == "-" || arg.empty() || arg[0] != '-') {
        options_.inputs.push_back(arg);
      } else if (arg == "--") {
        options_ended = true;
      } else {
        TakeOption(args, i);
      }
    }
    if (error_.empty()) CheckInputs();
    // Defaults are filled in even when an error is set, and the error return below discards them.
    // A memory of 0 means none was given or the given one failed, as ByteCount refuses zero.
    if (options_.memory == 0) options_.memory = DefaultMemoryBudget();
    if (options_.temporary_folder.empty()) options_.temporary_folder = platform::TemporaryFile::DefaultFolder();
    if (!error_.empty()) return {CommandLine::kError, {}, error_};
    return {CommandLine::kRun, options_, {}};
  }

 private:
  CommandLine Fail(std::string error) { return {CommandLine::kError, {}, std::move(error)}; }

  // Reads the option at args[i] and its value, which may be attached
  // ("--output=x", "-ox") or the next argument.
  void TakeOption(const std::vector<std::string>& args, size_t& i) {
    const std::string& arg = args[i];
    const Option* option = nullptr;
    std::optional<std::string> value;
    if (arg.starts_with("--")) {
      // For "--output=x", the name is the text between "--" and the first '=', and "x" is the
      // value. "--output=" gives an empty but present value, which is then not taken from the next
      // argument.
      size_t equals = arg.find('=');
      option = FindLong(std::string_view(arg).substr(2, equals == std::string::npos ? std::string::npos : equals - 2));
      if (equals != std::string::npos) value = arg.substr(equals + 1);
    } else {
      // arg has at least two characters here, since a lone "-" went to the inputs; "-ox" gives
      // letter 'o' and value "x", and "-c1,3" gives 'c' and "1,3".
      option = FindShort(arg[1]);
      if (arg.size() > 2) value = arg.substr(2);
    }
    // Bundled short options ("-hx") and values for flags ("--lf=1") are not taken.
    if (!option || !BelongsTo(option->long_name, options_.job) || (value && !option->takes_value)) {
      error_ = "unknown option '" + arg + "' for " + command_;
      return;
    }
    // The next argument is taken whatever it looks like, so "--output -" writes to standard
    // output.
    if (option->takes_value && !value) {
      if (i + 1 >= args.size()) {
        error_ = "option '--" + std::string(option->long_name) + "' needs a value";
        return;
      }
      // Advancing i makes Run's loop skip the value just consumed.
      value = args[++i];
    }
    // Flags reach Apply with an empty value, which they ignore.
    Apply(option->long_name, value.value_or(""));
  }

  void Apply(std::string_view name, const std::string& value) {
    // columns (extract) and columns1 (merge) fill the same set, counting from column 1. A repeated
    // option replaces the earlier list, so "-c 1 -c 3" keeps only column 3.
    if (name == "columns" || name == "columns1") {
      options_.columns = Columns(name, value, 1);
    } else if (name == "columns2") {
      options_.columns2 = Columns(name, value, 2);
    } else if (name == "text1-first" || name == "text2-first") {
      // Whichever of the two comes last decides.
      options_.text1_first = name == "text1-first";
    } else if (name == "old-separator") {
      options_.old_separator = Separator(name, value);
    } else if (name == "new-separator") {
      options_.new_separator = Separator(name, value);
    } else if (name == "output") {
      options_.output = value;
    } else if (name == "utf8") {
      options_.utf8 = true;
    } else if (name == "lf") {
      options_.lf = true;
    } else if (name == "memory") {
      std::optional<uint64_t> bytes = ByteCount(value);
      // On failure the error is set and 0 is stored; Run then fills in the default but returns the
      // error, so that value is never used.
      if (!bytes) error_ = "'" + value + "' in --memory is not a size such as 512M or 2G";
      options_.memory = bytes.value_or(0);
    } else if (name == "temporary-folder") {
      // An empty value, as from "--temporary-folder=", is an error; any other is kept as given,
      // unchecked.
      if (value.empty()) error_ = "--temporary-folder needs a folder";
      options_.temporary_folder = value;
    }
  }

  // "1,5,7" or "2-4,9"; the empty list keeps no column.
  std::bitset<11> Columns(std::string_view option, std::string_view list, int first) {
    std::bitset<11> columns;
    // An empty or all-space list is valid and keeps nothing, as the help says.
    if (Trimmed(list).empty()) return columns;
    size_t start = 0;
    // The loop ends at the last item or, through its condition, right after any item that set an
    // error; the partial set returned then goes unused.
    while (error_.empty()) {
      size_t comma = list.find(',', start);
      // Each item runs from start to the next comma: for "2-4,9" the first pass reads "2-4" and
      // the second "9".
      std::string_view item = list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
      size_t dash = item.find('-');
      std::optional<int> low = ColumnNumber(item.substr(0, dash));
      // Without a dash, the item is one column and low equals high; "-3", "3-" and empty items
      // such as those in "1,,2" fail as an empty number.
      std::optional<int> high = dash == std::string_view::npos ? low : ColumnNumber(item.substr(dash + 1));
      // Reversed ranges such as "4-2" are refused rather than swapped.
      if (!low || !high || *low > *high) {
        error_ = "'" + std::string(Trimmed(item)) + "' in --" + std::string(option) +
                 " is not a column number or a range such as 2-4";
      } else if (*low < first || *high > kLastColumn) {
        // The end that lies outside is named: with first at 2, "1-3" reports column 1 and "2-12"
        // reports 12.
        int outside = *low < first ? *low : *high;
        error_ = "column " + std::to_string(outside) + " is out of range: --" + std::string(option) +
                 " takes columns " + std::to_string(first) + " to " + std::to_string(kLastColumn);
      } else {
        // Ranges add to the set, so overlaps such as "2-4,3" do no harm.
        for (int n = *low; n <= *high; ++n) columns.set(size_t(n));
      }
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    return columns;
  }

  // The separator in code page 936; it must convert there and back unchanged.
  text::Text Separator(std::string_view option, const std::string& utf8) {
    // Converts to code page 936 and back; any character that does not survive the round trip sets
    // the error. The converted bytes are returned either way.
    text::Text separator = platform::Utf8ToCp936(utf8);
    if (platform::Cp936ToUtf8(separator) != utf8) {
      error_ = "the value of --" + std::string(option) + " is not UTF-8 text that code page 936 can hold";
    }
    return separator;
  }

  void CheckInputs() {
    // Extract needs exactly one input, and merge exactly two.
    size_t wanted = options_.job == BatchJob::kExtract ? 1 : 2;
    // With no file given, extract reads standard input, so "extract" alone is valid.
    if (options_.job == BatchJob::kExtract && options_.inputs.empty()) options_.inputs.push_back("-");
    // A wrong count is reported with the number found: "extract a b" says "got 2".
    if (options_.inputs.size() != wanted) {
      error_ = options_.job == BatchJob::kExtract
                   ? "extract takes one input file (or '-' for standard input), got " +
                         std::to_string(options_.inputs.size())
                   : "merge takes two input files, TEXT1 and TEXT2, got " + std::to_string(options_.inputs.size());
    } else if (wanted == 2 && options_.inputs[0] == "-" && options_.inputs[1] == "-") {
      // Standard input can be read only once, so it cannot serve as both texts.
      error_ = "standard input can be only one of the two texts";
    }
  }

  // Filled as Run walks the arguments, and returned only when no error was set.
  BatchOptions options_;
  std::string command_;
  // Empty until a step fails; the walk stops and CheckInputs is skipped once it is set, so the
  // first failure is the message shown.
  std::string error_;
};

}  // namespace

// A fresh Parser per call keeps no state between calls.
CommandLine ParseCommandLine(const std::vector<std::string>& args) { return Parser().Run(args); }

uint64_t DefaultMemoryBudget() {
  constexpr uint64_t kGiB = uint64_t(1) << 30;
  const uint64_t machine = platform::PhysicalMemoryBytes();
  // A machine size of 0 gives 1 GiB; otherwise half of the machine's memory is taken.
  uint64_t half = machine == 0 ? kGiB : machine / 2;
  // A process limited below the machine (ulimit -v, a job's quota) would run
  // out of memory where a merge in parts fits.
  if (const uint64_t process = platform::ProcessMemoryLimitBytes(); process != 0) half = std::min(half, process / 2);
  // On 32-bit builds the budget is capped at 512 MiB. With 16 GiB in the machine and a 4 GiB
  // process limit, min(8 GiB, 2 GiB) gives 2 GiB, which 64-bit builds keep and 32-bit builds cut
  // to 512 MiB.
  return sizeof(void*) < 8 ? std::min(half, kGiB / 2) : half;
}

const std::string& HelpText() {
  // Built once on first use and handed out by reference, so callers may hold on to it.
  static const std::string help = R"(qxtxt-batch: the column extraction and keyed merge of 穹溪文本处理工具, on files

Usage: qxtxt-batch extract [OPTIONS] [FILE]
  or:  qxtxt-batch merge [OPTIONS] TEXT1 TEXT2

Each input line is a record whose fields (columns) are joined by the old
separator. The output is byte for byte what the window's output box would
hold for the same input and settings; every setting left out keeps the
window's initial state.

extract (page 文本分隔): for every line of FILE, one line made of the kept
columns, in column order, joined by the new separator. A column missing
from a line is left out together with its separator; column 1 is written
without a separator in front, every other column with one.
  -c, --columns LIST      columns to keep, 1 to 10 (default: 1)

merge (page 文本合并): for every line of TEXT1, one line made of its kept
columns and the kept columns of the TEXT2 line with the same key. A TEXT1
line's key is its column 1, a TEXT2 line's key the text before its first
separator; of two TEXT2 lines with the same key the later one counts. TEXT2
lines without a partner do not appear.
  -1, --columns1 LIST     TEXT1 columns to keep, 1 to 10 (default: 1)
  -2, --columns2 LIST     TEXT2 columns to keep, 2 to 10 (default: 2,3,4);
                          TEXT2's column 1 is the key, which TEXT1 gives
      --text2-first       TEXT2's columns right after the key (default,
                          文本2在前); without TEXT1 column 1 they are left out
      --text1-first       TEXT2's columns after TEXT1's columns (文本1在前)
  -m, --memory SIZE       the memory the merge may take, such as 512M or 2G
                          (default: half of the machine's memory, or of the
                          limit set on the process where that is less; at
                          most 512M for a 32-bit program); a TEXT2 larger
                          than that is merged part by part through
                          temporary files (for
                          code page 936 files; UTF-8 and UTF-16 ones and
                          standard input are read whole)
  -T, --temporary-folder DIR
                          where those files go (default: TMPDIR or /tmp; on
                          Windows the user's temporary folder); they are
                          gone when the program ends, however it ends

Common options:
  -s, --old-separator SEP   separator between the input's fields (default: ----)
  -n, --new-separator SEP   separator between the output's fields (default: ----)
  -o, --output FILE         write to FILE instead of standard output; FILE is
                            replaced when the job has ended, so it may be an input
      --utf8                write UTF-8 instead of code page 936 (GBK); inputs that
                            are all UTF-8 or UTF-16 keep every character then
      --lf                  end lines with LF instead of CR LF
  -h, --help                show this text
      --version             show the program's name and version

LIST is a comma-separated list of columns and ranges, such as 1,5,7 or 2-4,9;
an empty LIST keeps no column. Separators may be empty. A FILE of '-' is
standard input; extract reads standard input when FILE is left out. Input
files may be UTF-8 (with or without byte-order mark), UTF-16 (with
byte-order mark, or recognised by its zero bytes) or code page 936; lines
may end with CR LF, LF or CR. The output is code page 936 with CR LF line
ends, as the window holds it, unless --utf8 or --lf say otherwise; it is
written while the job runs. As in the window, an input's text ends at a zero
byte, and characters that code page 936 cannot hold become '?' (but with
--utf8, as said); standard error tells where and how many. Progress is shown
on standard error when that is a terminal and the output goes elsewhere.

Exit status: 0 when the job ran; 1 when an input could not be read or the
output could not be written; 2 for a wrong command line. Every input is
read and checked before the output is opened, so when the command line is
wrong or an input cannot be read, nothing is written (and no FILE of -o is
created or changed). A FILE of -o stays as it was, too, when the output
cannot be written in full.

Examples:
  $ printf '1----a----x\n2----b----y\n' > records.txt
  $ qxtxt-batch extract --columns 1,3 --new-separator , --utf8 --lf records.txt
  1,x
  2,y
  $ printf '1----Tom\n2----Ann\n' > names.txt
  $ qxtxt-batch merge --columns2 2 --utf8 --lf records.txt names.txt
  1----Tom
  2----Ann
)";
  return help;
}

}  // namespace batch
