#include "batch/batch_run.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "app/jobs/extract_columns.h"
#include "app/jobs/job_support.h"
#include "app/jobs/merge_texts.h"
#include "app/text/byte_mask.h"
#include "app/text/text_encoding.h"
#include "app/windows/main_window_controls.h"
#include "batch/batch_options.h"
#include "batch/batch_toolkit.h"
#include "batch/input_blocks.h"
#include "batch/kept_text.h"
#include "platform/files.h"
#include "platform/terminal.h"
#include "qxtxt/build_config.h"

namespace batch {
namespace {

using namespace main_window;
using toolkit::ControlId;

enum ExitStatus { kDone = 0, kFailed = 1, kWrongCommandLine = 2 };

// The controls of one page of the window that a job reads and writes.
struct JobPage {
  std::span<const ControlId> inputs;  // in the order of the command line's files
  ControlId output;
  ControlId old_separator, new_separator;
  ControlId status;
  void (*run)(toolkit::Toolkit&);
};

constexpr ControlId kExtractInputs[] = {编辑框_提取_输入};
constexpr ControlId kMergeInputs[] = {编辑框_合并_输入1, 编辑框_合并_输入2};
constexpr JobPage kExtractPage{kExtractInputs, 编辑框_提取_输出, 编辑框_提取_分隔符旧, 编辑框_提取_分隔符新, 透明标签2,
                               jobs::ExtractColumns};
constexpr JobPage kMergePage{kMergeInputs, 编辑框_合并_输出1, 编辑框_提取_分隔符旧1, 编辑框_提取_分隔符新1, 透明标签9,
                             jobs::MergeTexts};

void Complain(const std::string& message) { std::fprintf(platform::StandardError(), "qxtxt-batch: %s\n", message.c_str()); }

std::string Describe(const std::string& path) { return path == "-" ? "standard input" : "'" + path + "'"; }

// Running out of memory ends a run with this and exit status 1; a file of -o
// is then given up, which leaves the one there as it was.
int FailForMemory(const std::string& what) {
  Complain("not enough memory for " + what);
  return kFailed;
}

// A file read whole, or the error number of one that cannot be read.
struct ReadInput {
  std::optional<std::string> bytes;
  int error = 0;
};

ReadInput Read(const std::string& path) {
  ReadInput read;
  read.bytes = path == "-" ? platform::ReadStandardInput(&read.error) : platform::ReadWholeFile(path, &read.error);
  return read;
}

// Runs work(i) for every i below `count` at once: 0 on this thread, each
// other on a thread of its own (the merge's two texts). Gives the first i
// whose work ran out of memory, or `count` when none did.
template <typename Work>
size_t OnEachInput(size_t count, const Work& work) {
  std::vector<char> out_of_memory(count, 0);
  auto guarded = [&](size_t i) {
    try {
      work(i);
    } catch (const std::bad_alloc&) {
      out_of_memory[i] = 1;
    }
  };
  std::vector<std::thread> threads;
  for (size_t i = 1; i < count; ++i) threads.emplace_back([&guarded, i] { guarded(i); });
  guarded(0);
  for (std::thread& thread : threads) thread.join();
  return size_t(std::find(out_of_memory.begin(), out_of_memory.end(), 1) - out_of_memory.begin());
}

bool IsUnicode(text::TextEncoding encoding) { return encoding != text::TextEncoding::Ansi; }

// The '?' of a UTF-8 or UTF-16 file in front of `end`: any more in its text
// stand for characters that code page 936 cannot hold.
uint64_t QuestionMarks(std::string_view bytes, text::TextEncoding encoding, size_t end) {
  bytes = bytes.substr(0, end);
  if (encoding == text::TextEncoding::Utf8) return uint64_t(text::ByteMask('?').CountIn(bytes));
  const std::string_view unit =
      encoding == text::TextEncoding::Utf16Le ? std::string_view("?\0", 2) : std::string_view("\0?", 2);
  uint64_t count = 0;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) count += bytes.substr(i, 2) == unit;
  return count;
}

// The texts that the input boxes would hold once the files were dropped on
// them; in kept form (kept_text.h) when the output is UTF-8 and every input
// UTF-8 or UTF-16, so that no character is lost on the way.
struct Inputs {
  std::vector<text::Text> texts;
  bool kept = false;
};

// "1 byte", "2 bytes".
std::string Counted(uint64_t count, const std::string& thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

// What a user must learn about an input's text, where the window would show
// it without a word: that a zero byte ended it, that characters were
// replaced.
void TellAboutInput(const std::string& path, text::TextEncoding encoding, size_t zero, size_t bytes,
                    uint64_t replaced, bool kept, const BatchOptions& options) {
  if (zero != std::string_view::npos) {
    Complain(Describe(path) + " holds a zero byte at offset " + std::to_string(zero) +
             ": its text ends there, as in the window, and the " + Counted(bytes - zero, "byte") +
             " from there on went unprocessed");
  }
  if (replaced == 0) return;
  if (kept) {
    const char* piece = encoding == text::TextEncoding::Utf8 ? "byte" : "unit";
    Complain(Describe(path) + ": " + Counted(replaced, piece) + " that formed no character became U+FFFD");
  } else {
    Complain(Describe(path) + ": " + Counted(replaced, "character") + " that code page 936 cannot hold became '?'" +
             (options.utf8 ? " (--utf8 keeps them when every input is UTF-8 or UTF-16)" : " (--utf8 keeps them)"));
  }
}

// The inputs in the order given, read and decoded at once; nothing, and a
// message about the first that cannot be read or held, when one cannot.
std::optional<Inputs> LoadInputs(const BatchOptions& options) {
  const std::vector<std::string>& paths = options.inputs;
  std::vector<ReadInput> read(paths.size());
  size_t short_of_memory = OnEachInput(paths.size(), [&](size_t i) { read[i] = Read(paths[i]); });
  if (short_of_memory < paths.size()) {
    FailForMemory(Describe(paths[short_of_memory]));
    return std::nullopt;
  }
  std::vector<text::TextEncoding> encodings;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (!read[i].bytes) {
      Complain("cannot read " + Describe(paths[i]) + ": " + std::strerror(read[i].error));
      return std::nullopt;
    }
    encodings.push_back(text::DetectTextEncoding(*read[i].bytes));
  }
  Inputs inputs;
  inputs.kept = options.utf8 && std::all_of(encodings.begin(), encodings.end(), IsUnicode);
  inputs.texts.resize(paths.size());
  std::vector<size_t> zeros(paths.size()), sizes(paths.size());
  std::vector<uint64_t> replaced(paths.size());
  short_of_memory = OnEachInput(paths.size(), [&](size_t i) {
    std::string& bytes = *read[i].bytes;
    zeros[i] = text::OffsetOfEndingZero(bytes, encodings[i]);
    sizes[i] = bytes.size();
    if (inputs.kept) {
      inputs.texts[i] = KeptTextOfFile(std::move(bytes), encodings[i], &replaced[i]);
    } else {
      const uint64_t marks = IsUnicode(encodings[i]) ? QuestionMarks(bytes, encodings[i], zeros[i]) : 0;
      inputs.texts[i] = BoxTextOfFile(std::move(bytes));
      if (IsUnicode(encodings[i])) replaced[i] = uint64_t(text::ByteMask('?').CountIn(inputs.texts[i])) - marks;
    }
  });
  if (short_of_memory < paths.size()) {
    FailForMemory(Describe(paths[short_of_memory]));
    return std::nullopt;
  }
  for (size_t i = 0; i < paths.size(); ++i) {
    TellAboutInput(paths[i], encodings[i], zeros[i], sizes[i], replaced[i], inputs.kept, options);
  }
  return inputs;
}

// Ticks the ten check boxes from tag `first_tag` on as `columns` says.
void TickRow(toolkit::Toolkit& toolkit, int first_tag, const std::bitset<11>& columns) {
  for (int n = 1; n <= 10; ++n) {
    toolkit::TaggedControl box = toolkit.FindControlByTag(main_window::kWindow, first_tag + n - 1);
    toolkit.SetTicked(box.control, columns[size_t(n)]);
  }
}

void SetControls(toolkit::Toolkit& toolkit, const BatchOptions& options, const JobPage& page) {
  toolkit.WriteControlText(page.old_separator, options.old_separator);
  toolkit.WriteControlText(page.new_separator, options.new_separator);
  if (options.job == BatchJob::kExtract) {
    TickRow(toolkit, 1, options.columns);
  } else {
    TickRow(toolkit, 11, options.columns);
    TickRow(toolkit, 21, options.columns2);
    toolkit.SetTicked(options.text1_first ? 单选框1 : 单选框2, true);
  }
}

// "qxtxt-batch: 42% of 1000000 lines" on standard error, rewritten in place
// whenever the percentage changes; only for a person watching.
class Progress {
 public:
  explicit Progress(uint64_t total_lines) : total_(total_lines) {}

  void Show(uint64_t lines) {
    int percent = int(std::min<uint64_t>(100, lines * 100 / total_));
    if (percent == shown_) return;
    shown_ = percent;
    std::fprintf(platform::StandardError(), "\rqxtxt-batch: %3d%% of %llu lines", percent, static_cast<unsigned long long>(total_));
  }
  // The job has ended: 100%, whatever the count of lines expected.
  void End() {
    Show(total_);
    std::fputc('\n', platform::StandardError());
  }

 private:
  const uint64_t total_;
  int shown_ = -1;
};

// Runs the page's job on `inputs` (in the order of the page's input boxes)
// into `output`, through a toolkit of its own. Gives whether it ended as
// done: the one other end is running out of memory.
bool RunJob(const JobPage& page, const BatchOptions& options, StreamedBox& output, std::vector<text::Text> inputs) {
  BatchToolkit toolkit(page.output, output);
  SetControls(toolkit, options, page);
  for (size_t i = 0; i < inputs.size(); ++i) toolkit.HandOver(page.inputs[i], std::move(inputs[i]));
  page.run(toolkit);
  return toolkit.ReadControlText(page.status) == jobs::DoneText();
}

// Progress is for a person watching, and would garble output shown on the
// same terminal.
bool ShowsProgress(const BatchOptions& options) {
  const bool output_shown = options.output == "-" && platform::StandardOutputIsTerminal();
  return platform::StandardErrorIsTerminal() && !output_shown;
}

// The extraction treats every line on its own, and nothing can change its
// settings here, so its input goes through it in blocks (InputBlocks), each
// through a run of the job of its own, two at a time on machines with more
// than one processor.
constexpr size_t kBlockBytes = size_t(4) << 20;

// Runs the extraction on the blocks and writes their outputs in the order of
// the blocks. Writing waits until Open names the file; the workers meanwhile
// go on, as long as no more than kHeldOutputs outputs wait to be written,
// which bounds the memory. Stop ends the workers without writing.
//
// Threads: Work from each worker thread; Open and Stop from any.
class BlockRunner {
 public:
  BlockRunner(InputBlocks& blocks, const BatchOptions& options, OutputForm form)
      : blocks_(blocks), options_(options), form_(form), counts_lines_(ShowsProgress(options)) {}

  // Running out of memory stops every worker; OutOfMemory then tells.
  void Work() {
    std::unique_lock lock(mutex_);
    try {
      for (;;) {
        changed_.wait(lock, [this] { return stopped_ || taken_ - written_ < kHeldOutputs; });
        if (stopped_ || ended_) return;
        std::optional<text::Text> block = blocks_.Next();
        if (!block) {
          ended_ = true;
          return;
        }
        const uint64_t number = taken_++;
        lock.unlock();
        std::optional<Output> output = Run(std::move(*block));
        lock.lock();
        if (!output) throw std::bad_alloc();
        done_.emplace(number, std::move(*output));
        WriteWhatIsNext();
      }
    } catch (const std::bad_alloc&) {
      if (!lock.owns_lock()) lock.lock();
      out_of_memory_ = stopped_ = true;
      changed_.notify_all();
    }
  }

  // `progress`, when given, is shown as outputs are written.
  void Open(platform::OutputFile& file, Progress* progress) {
    std::lock_guard lock(mutex_);
    file_ = &file;
    progress_ = progress;
    WriteWhatIsNext();
  }

  void Stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }

  // The bytes that became U+FFFD in the outputs written (StreamedBox).
  uint64_t Replaced() {
    std::lock_guard lock(mutex_);
    return replaced_;
  }

  bool OutOfMemory() {
    std::lock_guard lock(mutex_);
    return out_of_memory_;
  }

 private:
  static constexpr uint64_t kHeldOutputs = 8;

  struct Output {
    text::Text bytes;
    uint64_t lines = 0;
    uint64_t replaced = 0;
  };

  // Nothing when memory ran out.
  std::optional<Output> Run(text::Text block) const {
    StreamedBox box(form_);
    Output output;
    if (counts_lines_) box.SetWriteListener([&output](uint64_t lines) { output.lines = lines; });
    std::vector<text::Text> input;
    input.push_back(InputBlocks::Box(std::move(block)));
    if (!RunJob(kExtractPage, options_, box, std::move(input))) return std::nullopt;
    box.Finish();
    output.bytes = box.TakeHeld();
    output.replaced = box.Replaced();
    return output;
  }

  // Called with the lock held.
  void WriteWhatIsNext() {
    if (!file_) return;
    for (auto next = done_.find(written_); next != done_.end(); next = done_.find(written_)) {
      file_->Write(next->second.bytes);
      lines_written_ += next->second.lines;
      replaced_ += next->second.replaced;
      if (progress_) progress_->Show(lines_written_);
      done_.erase(next);
      ++written_;
    }
    changed_.notify_all();
  }

  InputBlocks& blocks_;
  const BatchOptions& options_;
  const OutputForm form_;
  const bool counts_lines_;  // for progress
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<uint64_t, Output> done_;  // by block number, not written yet
  uint64_t taken_ = 0, written_ = 0, lines_written_ = 0, replaced_ = 0;
  bool ended_ = false, stopped_ = false, out_of_memory_ = false;
  platform::OutputFile* file_ = nullptr;
  Progress* progress_ = nullptr;
};

int Close(platform::OutputFile& file, const BatchOptions& options) {
  int error = 0;
  if (file.Close(&error)) return kDone;
  Complain("cannot write " + (options.output == "-" ? "standard output" : Describe(options.output)) + ": " +
           std::strerror(error));
  return kFailed;
}

// A file of -o takes the place of the one there when the job has ended, so
// that an input given as the output is read whole first.
std::optional<platform::OutputFile> CreateOutput(const BatchOptions& options) {
  int error = 0;
  std::optional<platform::OutputFile> file = options.output == "-"
                                                 ? platform::OutputFile::StandardOutput()
                                                 : platform::OutputFile::CreateReplacing(options.output, &error);
  if (!file) Complain("cannot create " + Describe(options.output) + ": " + std::strerror(error));
  return file;
}

// Bytes of the window's text that are no character of code page 936 (from a
// file in that code page) have no place in UTF-8.
void TellAboutOutput(uint64_t replaced) {
  if (replaced == 0) return;
  Complain(Counted(replaced, "byte") + " that formed no character of code page 936 became U+FFFD");
}

OutputForm FormOf(const BatchOptions& options, bool kept) {
  return OutputForm{.utf8 = options.utf8, .lf = options.lf, .kept = kept};
}

// The blocks of `runner` written to `file`, on this thread and `worker` (a
// running worker, or none); the exit status.
int WriteBlocks(BlockRunner& runner, std::thread& worker, InputBlocks& blocks, platform::OutputFile& file,
           std::optional<Progress>& progress, const BatchOptions& options) {
  runner.Open(file, progress ? &*progress : nullptr);
  if (!worker.joinable() || std::thread::hardware_concurrency() > 1) runner.Work();
  if (worker.joinable()) worker.join();
  if (runner.OutOfMemory()) return FailForMemory("the extraction of " + Describe(options.inputs[0]));
  if (blocks.error() != 0) {
    Complain("cannot read " + Describe(options.inputs[0]) + ": " + std::strerror(blocks.error()));
    return kFailed;
  }
  if (progress) progress->End();
  TellAboutOutput(runner.Replaced());
  return Close(file, options);
}

std::optional<Progress> ProgressOf(const BatchOptions& options, uint64_t lines) {
  if (!ShowsProgress(options) || lines == 0) return std::nullopt;
  return Progress(lines);
}

// The lines of `text` are counted only for progress shown: a pass over the
// whole text that would otherwise be paid for nothing.
std::optional<Progress> ProgressOverText(const BatchOptions& options, std::string_view text) {
  return ShowsProgress(options) ? ProgressOf(options, LinesOfText(text)) : std::nullopt;
}

// A file read block by block: a worker starts on the blocks while this
// thread reads the file through once to see that its bytes can be taken as
// they are. Nothing when they cannot, and the file is to be loaded whole.
std::optional<int> ExtractStreamed(InputBlocks& blocks, const BatchOptions& options) {
  BlockRunner runner(blocks, options, FormOf(options, /*kept=*/false));
  std::thread worker([&runner] { runner.Work(); });
  uint64_t lines = 0;
  const bool as_they_are = ReadsAsBoxText(options.inputs[0], ShowsProgress(options) ? &lines : nullptr);
  std::optional<platform::OutputFile> file = as_they_are ? CreateOutput(options) : std::nullopt;
  if (!file) {
    runner.Stop();
    worker.join();
    return as_they_are ? std::optional<int>(kFailed) : std::nullopt;
  }
  std::optional<Progress> progress = ProgressOf(options, lines);
  return WriteBlocks(runner, worker, blocks, *file, progress, options);
}

int ExtractLoaded(const BatchOptions& options) {
  std::optional<Inputs> loaded = LoadInputs(options);
  if (!loaded) return kFailed;
  std::optional<Progress> progress = ProgressOverText(options, loaded->texts.front());
  InputBlocks blocks(std::move(loaded->texts.front()), kBlockBytes);
  std::optional<platform::OutputFile> file = CreateOutput(options);
  if (!file) return kFailed;
  BlockRunner runner(blocks, options, FormOf(options, loaded->kept));
  std::thread worker;
  if (std::thread::hardware_concurrency() > 1) worker = std::thread([&runner] { runner.Work(); });
  return WriteBlocks(runner, worker, blocks, *file, progress, options);
}

int Extract(const BatchOptions& options) {
  if (options.inputs[0] != "-") {
    if (std::optional<InputBlocks> blocks = InputBlocks::OpenFile(options.inputs[0], kBlockBytes)) {
      if (std::optional<int> status = ExtractStreamed(*blocks, options)) return *status;
    }
  }
  return ExtractLoaded(options);
}

int Merge(const BatchOptions& options) {
  std::optional<Inputs> inputs = LoadInputs(options);
  if (!inputs) return kFailed;
  std::optional<platform::OutputFile> file = CreateOutput(options);
  if (!file) return kFailed;
  StreamedBox output(*file, FormOf(options, inputs->kept));
  // The job runs on this thread alone: the output is converted and written
  // on another processor, where there is one.
  if (std::thread::hardware_concurrency() > 1) output.WriteOnOwnThread();
  std::optional<Progress> progress = ProgressOverText(options, inputs->texts.front());
  if (progress) output.SetWriteListener([&](uint64_t written) { progress->Show(written); });
  const bool done = RunJob(kMergePage, options, output, std::move(inputs->texts));
  output.Finish();
  if (!done) return FailForMemory("the merge of " + Describe(options.inputs[0]) + " and " + Describe(options.inputs[1]));
  if (progress) progress->End();
  TellAboutOutput(output.Replaced());
  return Close(*file, options);
}

int Run(const BatchOptions& options) {
  try {
    return options.job == BatchJob::kExtract ? Extract(options) : Merge(options);
  } catch (const std::bad_alloc&) {  // outside the jobs and the loading, which say what it was for
    return FailForMemory("the job");
  }
}

}  // namespace

int RunBatch(const std::vector<std::string>& args) {
  CommandLine command_line = ParseCommandLine(args);
  switch (command_line.outcome) {
    case CommandLine::kHelp:
      platform::OutputFile::StandardOutput().Write(HelpText());
      return kDone;
    case CommandLine::kVersion:
      platform::OutputFile::StandardOutput().Write(build_config::VersionLine("qxtxt-batch"));
      return kDone;
    case CommandLine::kError:
      Complain(command_line.error);
      std::fputs("Try 'qxtxt-batch --help'.\n", platform::StandardError());
      return kWrongCommandLine;
    case CommandLine::kRun:
      break;
  }
  return Run(command_line.options);
}

}  // namespace batch
