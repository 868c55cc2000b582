#include "batch/batch_run.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <thread>

#include "app/jobs/extract_columns.h"
#include "app/jobs/merge_texts.h"
#include "app/text/text_encoding.h"
#include "app/toolkit/line_ends.h"
#include "app/windows/main_window_controls.h"
#include "batch/batch_options.h"
#include "batch/batch_toolkit.h"
#include "platform/files.h"
#include "platform/terminal.h"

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
  if (bytes) loaded.text = toolkit::WithCrLfLineEnds(text::DecodeTextFile(std::move(*bytes)));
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

// The lines the job will write: one for every line of its first input.
uint64_t CountLines(const text::Text& box_text) {
  uint64_t line_ends = 0;
  const char* end = box_text.data() + box_text.size();
  for (const char* p = box_text.data(); (p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))); ++p) {
    ++line_ends;
  }
  return line_ends + (!box_text.empty() && box_text.back() != '\n');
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

// The extraction treats every line on its own, and nothing can change its
// settings here, so a large input is cut in two at a line end near the
// middle and each half runs on a thread of its own: the output of the second
// half waits in memory until the first half's is written. The cut falls
// just after a CR LF whose CR starts a character, where the job itself ends
// a line. Gives the second half, cut off `text`, or nothing when the input
// is small, has no such line end, or the machine has one processor.
std::optional<text::Text> CutSecondHalf(text::Text& text) {
  constexpr size_t kWorthASecondThread = size_t(4) << 20;
  if (text.size() < kWorthASecondThread || std::thread::hardware_concurrency() < 2) return std::nullopt;
  for (size_t at = text.size() / 2; at < text.size();) {
    const char* lf = static_cast<const char*>(std::memchr(text.data() + at, '\n', text.size() - at));
    if (!lf) break;
    const size_t cut = size_t(lf - text.data()) + 1;
    if (cut >= text.size()) break;
    if (text[cut - 2] == '\r' && text::IsCharacterStart(text, cut - 2)) {
      text::Text second = text.substr(cut);
      text.resize(cut);
      return second;
    }
    at = cut;
  }
  return std::nullopt;
}

int Run(const BatchOptions& options) {
  const JobPage& page = options.job == BatchJob::kExtract ? kExtractPage : kMergePage;
  std::optional<std::vector<text::Text>> loaded = LoadInputs(options.inputs);
  if (!loaded) return kFailed;
  std::vector<text::Text>& inputs = *loaded;

  int error = 0;
  std::optional<platform::OutputFile> file =
      options.output == "-" ? platform::OutputFile::StandardOutput() : platform::OutputFile::Create(options.output, &error);
  if (!file) {
    Complain("cannot create " + Describe(options.output) + ": " + std::strerror(error));
    return kFailed;
  }

  const OutputForm form{.utf8 = options.utf8, .lf = options.lf};
  StreamedBox output(*file, form);
  std::optional<StreamedBox> second_output;
  std::optional<text::Text> second_half;
  if (options.job == BatchJob::kExtract) second_half = CutSecondHalf(inputs[0]);
  if (second_half) second_output.emplace(form);
  // Progress is for a person watching, and would garble output shown on the
  // same terminal.
  std::optional<Progress> progress;
  std::atomic<uint64_t> second_lines{0};
  const bool output_shown = options.output == "-" && platform::StandardOutputIsTerminal();
  if (platform::StandardErrorIsTerminal() && !output_shown) {
    if (uint64_t lines = CountLines(inputs[0]) + (second_half ? CountLines(*second_half) : 0); lines > 0) {
      progress.emplace(lines);
      output.SetWriteListener([&](uint64_t written) { progress->Show(written + second_lines.load()); });
      if (second_output) second_output->SetWriteListener([&](uint64_t written) { second_lines.store(written); });
    }
  }
  std::thread second;
  if (second_half) {
    second = std::thread([&] {
      std::vector<text::Text> half;
      half.push_back(std::move(*second_half));
      RunJob(page, options, *second_output, std::move(half));
      second_output->Finish();
    });
  }
  RunJob(page, options, output, std::move(inputs));
  output.Finish();
  if (second.joinable()) {
    second.join();
    file->Write(second_output->TakeHeld());
  }
  if (progress) progress->End();

  if (!file->Close(&error)) {
    Complain("cannot write " + (options.output == "-" ? "standard output" : Describe(options.output)) + ": " +
             std::strerror(error));
    return kFailed;
  }
  return kDone;
}

}  // namespace

int RunBatch(const std::vector<std::string>& args) {
  CommandLine command_line = ParseCommandLine(args);
  switch (command_line.outcome) {
    case CommandLine::kHelp:
      platform::OutputFile::StandardOutput().Write(HelpText());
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
