#include "batch/batch_run.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <thread>

#include "app/jobs/extract_columns.h"
#include "app/jobs/merge_texts.h"
#include "app/windows/main_window_controls.h"
#include "batch/batch_options.h"
#include "batch/batch_toolkit.h"
#include "batch/input_blocks.h"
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
  void (*run)(toolkit::Toolkit&);
};

constexpr ControlId kExtractInputs[] = {编辑框_提取_输入};
constexpr ControlId kMergeInputs[] = {编辑框_合并_输入1, 编辑框_合并_输入2};
constexpr JobPage kExtractPage{kExtractInputs, 编辑框_提取_输出, 编辑框_提取_分隔符旧, 编辑框_提取_分隔符新,
                               jobs::ExtractColumns};
constexpr JobPage kMergePage{kMergeInputs, 编辑框_合并_输出1, 编辑框_提取_分隔符旧1, 编辑框_提取_分隔符新1,
                             jobs::MergeTexts};

void Complain(const std::string& message) { std::fprintf(platform::StandardError(), "qxtxt-batch: %s\n", message.c_str()); }

std::string Describe(const std::string& path) { return path == "-" ? "standard input" : "'" + path + "'"; }

// The text a dropped file would put into an input box, or the error number
// of a file that cannot be read.
struct LoadedInput {
  std::optional<text::Text> text;
  int error = 0;
};

LoadedInput LoadInput(const std::string& path) {
  LoadedInput loaded;
  std::optional<std::string> bytes =
      path == "-" ? platform::ReadStandardInput(&loaded.error) : platform::ReadWholeFile(path, &loaded.error);
  if (bytes) loaded.text = BoxTextOfFile(std::move(*bytes));
  return loaded;
}

// The inputs in the order given, each loaded on a thread of its own (the
// merge's two texts at once); nothing, and a message about the first that
// cannot be read, when one cannot.
std::optional<std::vector<text::Text>> LoadInputs(const std::vector<std::string>& paths) {
  std::vector<LoadedInput> loaded(paths.size());
  std::vector<std::thread> loaders;
  for (size_t i = 1; i < paths.size(); ++i) loaders.emplace_back([&, i] { loaded[i] = LoadInput(paths[i]); });
  loaded[0] = LoadInput(paths[0]);
  for (std::thread& loader : loaders) loader.join();
  std::vector<text::Text> inputs;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (!loaded[i].text) {
      Complain("cannot read " + Describe(paths[i]) + ": " + std::strerror(loaded[i].error));
      return std::nullopt;
    }
    inputs.push_back(std::move(*loaded[i].text));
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
// into `output`, through a toolkit of its own.
void RunJob(const JobPage& page, const BatchOptions& options, StreamedBox& output, std::vector<text::Text> inputs) {
  BatchToolkit toolkit(page.output, output);
  SetControls(toolkit, options, page);
  for (size_t i = 0; i < inputs.size(); ++i) toolkit.HandOver(page.inputs[i], std::move(inputs[i]));
  page.run(toolkit);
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
  BlockRunner(InputBlocks& blocks, const BatchOptions& options)
      : blocks_(blocks), options_(options), counts_lines_(ShowsProgress(options)) {}

  void Work() {
    std::unique_lock lock(mutex_);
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
      Output output = Run(std::move(*block));
      lock.lock();
      done_.emplace(number, std::move(output));
      WriteWhatIsNext();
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

 private:
  static constexpr uint64_t kHeldOutputs = 8;

  struct Output {
    text::Text bytes;
    uint64_t lines = 0;
  };

  Output Run(text::Text block) const {
    StreamedBox box(OutputForm{.utf8 = options_.utf8, .lf = options_.lf});
    Output output;
    if (counts_lines_) box.SetWriteListener([&output](uint64_t lines) { output.lines = lines; });
    std::vector<text::Text> input;
    input.push_back(InputBlocks::Box(std::move(block)));
    RunJob(kExtractPage, options_, box, std::move(input));
    box.Finish();
    output.bytes = box.TakeHeld();
    return output;
  }

  // Called with the lock held.
  void WriteWhatIsNext() {
    if (!file_) return;
    for (auto next = done_.find(written_); next != done_.end(); next = done_.find(written_)) {
      file_->Write(next->second.bytes);
      lines_written_ += next->second.lines;
      if (progress_) progress_->Show(lines_written_);
      done_.erase(next);
      ++written_;
    }
    changed_.notify_all();
  }

  InputBlocks& blocks_;
  const BatchOptions& options_;
  const bool counts_lines_;  // for progress
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<uint64_t, Output> done_;  // by block number, not written yet
  uint64_t taken_ = 0, written_ = 0, lines_written_ = 0;
  bool ended_ = false, stopped_ = false;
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

std::optional<platform::OutputFile> CreateOutput(const BatchOptions& options) {
  int error = 0;
  std::optional<platform::OutputFile> file =
      options.output == "-" ? platform::OutputFile::StandardOutput() : platform::OutputFile::Create(options.output, &error);
  if (!file) Complain("cannot create " + Describe(options.output) + ": " + std::strerror(error));
  return file;
}

// The blocks of `runner` written to `file`, on this thread and `worker` (a
// running worker, or none); the exit status.
int WriteBlocks(BlockRunner& runner, std::thread& worker, InputBlocks& blocks, platform::OutputFile& file,
           std::optional<Progress>& progress, const BatchOptions& options) {
  runner.Open(file, progress ? &*progress : nullptr);
  if (!worker.joinable() || std::thread::hardware_concurrency() > 1) runner.Work();
  if (worker.joinable()) worker.join();
  if (blocks.error() != 0) {
    Complain("cannot read " + Describe(options.inputs[0]) + ": " + std::strerror(blocks.error()));
    return kFailed;
  }
  if (progress) progress->End();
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
  BlockRunner runner(blocks, options);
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
  std::optional<std::vector<text::Text>> loaded = LoadInputs(options.inputs);
  if (!loaded) return kFailed;
  std::optional<Progress> progress = ProgressOverText(options, loaded->front());
  InputBlocks blocks(std::move(loaded->front()), kBlockBytes);
  std::optional<platform::OutputFile> file = CreateOutput(options);
  if (!file) return kFailed;
  BlockRunner runner(blocks, options);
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
  std::optional<std::vector<text::Text>> inputs = LoadInputs(options.inputs);
  if (!inputs) return kFailed;
  std::optional<platform::OutputFile> file = CreateOutput(options);
  if (!file) return kFailed;
  StreamedBox output(*file, OutputForm{.utf8 = options.utf8, .lf = options.lf});
  // The job runs on this thread alone: the output is converted and written
  // on another processor, where there is one.
  if (std::thread::hardware_concurrency() > 1) output.WriteOnOwnThread();
  std::optional<Progress> progress = ProgressOverText(options, inputs->front());
  if (progress) output.SetWriteListener([&](uint64_t written) { progress->Show(written); });
  RunJob(kMergePage, options, output, std::move(*inputs));
  output.Finish();
  if (progress) progress->End();
  return Close(*file, options);
}

int Run(const BatchOptions& options) { return options.job == BatchJob::kExtract ? Extract(options) : Merge(options); }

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
