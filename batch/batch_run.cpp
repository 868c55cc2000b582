#include "batch/batch_run.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "jobs/extract_columns.h"
#include "jobs/job_support.h"
#include "jobs/merge_texts.h"
#include "text/byte_mask.h"
#include "text/text_encoding.h"
#include "app/main_window_controls.h"
#include "batch/batch_options.h"
#include "batch/batch_toolkit.h"
#include "batch/input_blocks.h"
#include "batch/keyed_lines.h"
#include "batch/kept_text.h"
#include "batch/partitioned_merge.h"
#include "platform/files.h"
#include "platform/mapped_file.h"
#include "platform/terminal.h"
#include "qxtxt/build_config.h"

namespace batch {
namespace {

using namespace main_window;
using toolkit::ControlId;

enum ExitStatus { kDone = 0, kFailed = 1, kWrongCommandLine = 2 };

// The controls of one page of the window that the batch program fills and
// reads around a job: those of the job's own page.
struct JobPage {
  std::span<const ControlId> inputs;  // in the order of the command line's files
  ControlId output;
  ControlId old_separator, new_separator;
  ControlId status;
};

constexpr ControlId kExtractInputs[] = {kExtractionPage.input};
constexpr ControlId kMergeInputs[] = {kMergePage.text1, kMergePage.text2};
constexpr JobPage kExtractJob{kExtractInputs, kExtractionPage.output, kExtractionPage.old_separator,
                              kExtractionPage.new_separator, kExtractionPage.status};
constexpr JobPage kMergeJob{kMergeInputs, kMergePage.output, kMergePage.old_separator, kMergePage.new_separator,
                            kMergePage.status};

void Complain(const std::string& message) { std::fprintf(platform::StandardError(), "qxtxt-batch: %s\n", message.c_str()); }

std::string Describe(const std::string& path) { return path == "-" ? "standard input" : "'" + path + "'"; }

// Running out of memory ends a run with this and exit status 1; a file of -o
// is then given up, which leaves the one there as it was.
// "cannot read WHAT: REASON", exit status 1.
int FailToRead(const std::string& what, int error) {
  Complain("cannot read " + what + ": " + ReadFailure(error));
  return kFailed;
}

int FailForMemory(const std::string& what) {
  Complain("not enough memory for " + what);
  return kFailed;
}

// "the extraction of 'a.txt'", "the merge of 'a.txt' and 'b.txt'".
std::string WhatTheJobIs(const BatchOptions& options) {
  return options.job == BatchJob::kExtract
             ? "the extraction of " + Describe(options.inputs[0])
             : "the merge of " + Describe(options.inputs[0]) + " and " + Describe(options.inputs[1]);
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
      FailToRead(Describe(paths[i]), read[i].error);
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
  explicit Progress(uint64_t total_lines) : total_(total_lines), what_(std::to_string(total_lines) + " lines") {}
  // Of `what`, counted in hundredths.
  explicit Progress(std::string what) : total_(100), what_(std::move(what)) {}

  void Show(uint64_t done) {
    int percent = int(std::min<uint64_t>(100, done * 100 / total_));
    if (percent == shown_) return;
    shown_ = percent;
    std::fprintf(platform::StandardError(), "\rqxtxt-batch: %3d%% of %s", percent, what_.c_str());
  }
  // The job has ended: 100%, whatever the count of lines expected.
  void End() {
    Show(total_);
    std::fputc('\n', platform::StandardError());
  }

 private:
  const uint64_t total_;
  const std::string what_;
  int shown_ = -1;
};

// A job run on the window's controls: the page's own, or the merge with
// partners of its own (jobs::MergeTextsWith).
using Job = std::function<void(toolkit::Toolkit&)>;

// Runs `job` on the page's controls with `inputs` (in the order of the
// page's input boxes) into `output`, through a toolkit of its own. Gives
// whether it ended as done: the one other end is running out of memory.
bool RunJob(const JobPage& page, const BatchOptions& options, StreamedBox& output,
            std::vector<toolkit::SharedText> inputs, const Job& job) {
  BatchToolkit toolkit(page.output, output);
  SetControls(toolkit, options, page);
  for (size_t i = 0; i < inputs.size(); ++i) toolkit.HandOver(page.inputs[i], std::move(inputs[i]));
  job(toolkit);
  return toolkit.ReadControlText(page.status) == jobs::DoneText();
}

// Progress is for a person watching, and would garble output shown on the
// same terminal.
bool ShowsProgress(const BatchOptions& options) {
  const bool output_shown = options.output == "-" && platform::StandardOutputIsTerminal();
  return platform::StandardErrorIsTerminal() && !output_shown;
}

// Both jobs treat every line of their input (the extraction's, or text 1)
// on its own, and nothing can change their settings here, so that input goes
// through them in blocks (InputBlocks), each through a run of the job of its
// own, two at a time on machines with more than one processor.
constexpr size_t kBlockBytes = size_t(4) << 20;

// What a block is run with: called for each block in order, one at a time,
// with the block as read (the merge reads the partners of the block's keys
// there, in order, and makes the block the box's text for that: Box, which
// the run then finds done). An empty Job stops the run.
using BlockJobs = std::function<Job(InputBlock& block)>;

// Runs a page's job on the blocks and writes their outputs in the order of
// the blocks. Writing waits until Open names the file; the workers meanwhile
// go on, as long as no more than kHeldOutputs outputs wait to be written,
// which bounds the memory. Stop ends the workers without writing.
//
// Threads: Work from each worker thread; Open and Stop from any.
class BlockRunner {
 public:
  BlockRunner(InputBlocks& blocks, const BatchOptions& options, OutputForm form, const JobPage& page,
              BlockJobs jobs)
      : blocks_(blocks), options_(options), form_(form), counts_lines_(ShowsProgress(options)), page_(page),
        jobs_(std::move(jobs)) {}

  // Running out of memory stops every worker; OutOfMemory then tells.
  void Work() {
    std::unique_lock lock(mutex_);
    try {
      for (;;) {
        changed_.wait(lock, [this] { return stopped_ || taken_ - written_ < kHeldOutputs; });
        if (stopped_ || ended_) return;
        std::optional<InputBlock> block = blocks_.Next();
        if (!block) {
          ended_ = true;
          return;
        }
        Job job = jobs_(*block);
        if (!job) {
          stopped_ = true;
          changed_.notify_all();
          return;
        }
        const uint64_t number = taken_++;
        lock.unlock();
        std::optional<Output> output = Run(std::move(*block), job);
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
  std::optional<Output> Run(InputBlock block, const Job& job) const {
    StreamedBox box(form_);
    Output output;
    if (counts_lines_) box.SetWriteListener([&output](uint64_t lines) { output.lines = lines; });
    std::vector<toolkit::SharedText> input;
    input.emplace_back(std::vector<InputBlock>{InputBlocks::Box(std::move(block))});
    if (!RunJob(page_, options_, box, std::move(input), job)) return std::nullopt;
    box.Finish();
    output.bytes = box.TakeHeld();
    output.replaced = box.Replaced();
    return output;
  }

  // Called with the lock held. An output is written only while the file it
  // was made of is intact: bytes it lost read as zeros.
  void WriteWhatIsNext() {
    if (!file_) return;
    for (auto next = done_.find(written_); next != done_.end(); next = done_.find(written_)) {
      if (blocks_.Damaged()) {
        stopped_ = true;
        break;
      }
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
  const JobPage& page_;
  const BlockJobs jobs_;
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
// running worker, or none); the exit status. `failed`, when given, tells
// after the run whether something besides the blocks failed (and says so).
int WriteBlocks(BlockRunner& runner, std::thread& worker, InputBlocks& blocks, platform::OutputFile& file,
                std::optional<Progress>& progress, const BatchOptions& options,
                const std::function<bool()>& failed = nullptr) {
  runner.Open(file, progress ? &*progress : nullptr);
  if (!worker.joinable() || std::thread::hardware_concurrency() > 1) runner.Work();
  if (worker.joinable()) worker.join();
  blocks.Finish();
  if (runner.OutOfMemory()) return FailForMemory(WhatTheJobIs(options));
  if (blocks.error() != 0) return FailToRead(Describe(options.inputs[0]), blocks.error());
  if (failed && failed()) return kFailed;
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
Job ExtractionOf(InputBlock&) {
  return [](toolkit::Toolkit& toolkit) { jobs::ExtractColumns(toolkit, kExtractionPage); };
}

std::optional<int> ExtractStreamed(InputBlocks& blocks, const BatchOptions& options) {
  BlockRunner runner(blocks, options, FormOf(options, /*kept=*/false), kExtractJob, ExtractionOf);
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
  BlockRunner runner(blocks, options, FormOf(options, loaded->kept), kExtractJob, ExtractionOf);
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

// The memory a merge's blocks of text 1 take besides text 2's partners: the
// blocks being run and the outputs waiting to be written (kHeldOutputs).
constexpr uint64_t kBlocksBytes = uint64_t(kBlockBytes) * 16;

// What text 2's partners may take of the merge's budget.
uint64_t PartnersBudget(uint64_t budget) { return budget > 2 * kBlocksBytes ? budget - kBlocksBytes : budget / 2; }

BlockJobs WithPartners(const jobs::PartnerLines& partners) {
  return [&partners](InputBlock&) -> Job {
    return [&partners](toolkit::Toolkit& toolkit) { jobs::MergeTextsWith(toolkit, kMergePage, partners); };
  };
}

// Text 1 in blocks through the merge, each block with the partners `jobs`
// gives it, into the output.
int MergeBlocks(InputBlocks& text1, const BatchOptions& options, bool kept, std::optional<Progress>& progress,
                BlockJobs jobs, const std::function<bool()>& failed) {
  std::optional<platform::OutputFile> file = CreateOutput(options);
  if (!file) return kFailed;
  BlockRunner runner(text1, options, FormOf(options, kept), kMergeJob, std::move(jobs));
  std::thread worker;
  if (std::thread::hardware_concurrency() > 1) worker = std::thread([&runner] { runner.Work(); });
  return WriteBlocks(runner, worker, text1, *file, progress, options, failed);
}

// Inputs that are not both files of the boxes' text (standard input, UTF-8,
// UTF-16) are read whole and decoded first, as dropped files are.
int MergeLoaded(const BatchOptions& options) {
  std::optional<Inputs> inputs = LoadInputs(options);
  if (!inputs) return kFailed;
  std::optional<Progress> progress = ProgressOverText(options, inputs->texts[0]);
  const KeyedLines partners(std::move(inputs->texts[1]), options.old_separator);
  InputBlocks text1(std::move(inputs->texts[0]), kBlockBytes);
  return MergeBlocks(text1, options, inputs->kept, progress, WithPartners(partners), nullptr);
}

std::string TemporaryFolder(const BatchOptions& options) { return "temporary files in " + Describe(options.temporary_folder); }

// Text 2 beyond the budget: the partners of text 1's keys are worked out part
// by part through temporary files first (PartitionedPartners), which takes
// one more read of text 1.
int MergeInParts(InputBlocks& text1, const PartitionedPartners::Sizes& sizes, std::optional<Progress>& progress,
                 const BatchOptions& options) {
  std::optional<InputBlocks> text2 = InputBlocks::OpenFile(options.inputs[1], kBlockBytes);
  std::optional<InputBlocks> keys1 = InputBlocks::OpenFile(options.inputs[0], kBlockBytes);
  if (!text2 || !keys1) {
    Complain("cannot read " + Describe(options.inputs[text2 ? 0 : 1]));
    return kFailed;
  }
  std::optional<Progress> preparing;
  if (ShowsProgress(options)) preparing.emplace("the parts of " + Describe(options.inputs[1]) + " prepared");
  const PartitionSettings settings{options.temporary_folder, PartnersBudget(options.memory), options.old_separator,
                                   [&preparing](int percent) {
                                     if (preparing) preparing->Show(uint64_t(percent));
                                   }};
  PartitionFailure failure{};
  const std::unique_ptr<PartitionedPartners> partners =
      PartitionedPartners::Make(*text2, *keys1, sizes, settings, &failure);
  if (!partners) {
    if (preparing) std::fputc('\n', platform::StandardError());
    const std::string what = failure.where == PartitionFailure::kTemporaryFiles ? "write " + TemporaryFolder(options)
                             : failure.where == PartitionFailure::kText1         ? "read " + Describe(options.inputs[0])
                                                                                 : "read " + Describe(options.inputs[1]);
    Complain("cannot " + what + ": " + ReadFailure(failure.error));
    return kFailed;
  }
  if (preparing) preparing->End();
  BlockJobs jobs = [&partners](InputBlock& block) -> Job {
    block = InputBlocks::Box(std::move(block));
    std::shared_ptr<const jobs::PartnerLines> of_block = partners->PartnersOf(block.bytes);
    if (!of_block) return nullptr;
    return [of_block](toolkit::Toolkit& toolkit) { jobs::MergeTextsWith(toolkit, kMergePage, *of_block); };
  };
  const auto failed = [&] {
    if (partners->error() == 0) return false;
    FailToRead(TemporaryFolder(options), partners->error());
    return true;
  };
  return MergeBlocks(text1, options, /*kept=*/false, progress, std::move(jobs), failed);
}

// What a merge learns of its text 2 before it starts.
struct Text2File {
  bool as_it_is = false;  // ReadsAsBoxText
  uint64_t bytes = 0, lines = 0;
  std::optional<text::Text> whole;  // its box's text, when it was read whole
  int error = 0;  // of a file that could not be read
};

// A file that its index will likely leave within the budget (records of
// some 40 bytes a line or more take at most their size again) is read
// whole at once, and judged and counted in memory; any other is read
// through to be judged and counted.
Text2File LookAtText2(const std::string& path, uint64_t budget) {
  Text2File text2;
  std::optional<platform::MappedFile> file = platform::MappedFile::Open(path);
  if (!file) return text2;
  const bool likely_within = file->size() <= budget / 2;
  file.reset();
  if (!likely_within) {
    text2.as_it_is = ReadsAsBoxText(path, &text2.lines, &text2.bytes);
    return text2;
  }
  std::optional<std::string> bytes = platform::ReadWholeFile(path, &text2.error);
  if (!bytes) return text2;
  text2.bytes = bytes->size();
  text2.as_it_is = TakesAsBoxText(*bytes);
  if (!text2.as_it_is) return text2;
  text2.whole = BoxTextOfFile(std::move(*bytes));
  text2.lines = LinesOfText(*text2.whole);
  return text2;
}

// Both texts files whose bytes are the boxes' texts: text 1 goes through in
// blocks, and text 2 is indexed in memory when it fits the budget. Nothing
// when they are not such files.
std::optional<int> MergeStreamed(const BatchOptions& options) {
  const std::vector<std::string>& paths = options.inputs;
  if (paths[0] == "-" || paths[1] == "-") return std::nullopt;
  const uint64_t budget = PartnersBudget(options.memory);
  uint64_t lines1 = 0, bytes1 = 0;
  bool text1_as_it_is = false;
  Text2File text2;
  const size_t short_of_memory = OnEachInput(2, [&](size_t i) {
    if (i == 0) text1_as_it_is = ReadsAsBoxText(paths[0], &lines1, &bytes1);
    if (i == 1) text2 = LookAtText2(paths[1], budget);
  });
  if (short_of_memory < 2) return FailForMemory(Describe(paths[short_of_memory]));
  if (text2.error != 0) return FailToRead(Describe(paths[1]), text2.error);
  if (!text1_as_it_is || !text2.as_it_is) return std::nullopt;
  std::optional<InputBlocks> text1 = InputBlocks::OpenFile(paths[0], kBlockBytes);
  if (!text1) return std::nullopt;
  std::optional<Progress> progress = ProgressOf(options, lines1);
  if (KeyedLines::BytesFor(text2.bytes, text2.lines) > budget) {
    text2.whole.reset();
    return MergeInParts(*text1, {text2.bytes, text2.lines, bytes1, lines1}, progress, options);
  }
  if (!text2.whole) {  // read through to be counted: now read whole
    std::optional<std::string> bytes = platform::ReadWholeFile(paths[1], &text2.error);
    if (bytes) text2.whole = BoxTextOfFile(std::move(*bytes));
  }
  if (!text2.whole) return FailToRead(Describe(paths[1]), text2.error);
  const KeyedLines partners(std::move(*text2.whole), options.old_separator);
  return MergeBlocks(*text1, options, /*kept=*/false, progress, WithPartners(partners), nullptr);
}

int Merge(const BatchOptions& options) {
  if (std::optional<int> status = MergeStreamed(options)) return *status;
  return MergeLoaded(options);
}

int Run(const BatchOptions& options) {
  try {
    return options.job == BatchJob::kExtract ? Extract(options) : Merge(options);
  } catch (const std::bad_alloc&) {  // outside the jobs' runs and the loading, which say what it was for
    return FailForMemory(WhatTheJobIs(options));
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
