/*
 * Checks the in-memory toolkit against the main window's description and against what the front
 * ends rely on: tags and initial ticks, CR LF storage in multi-line boxes, worker-thread reads and
 * writes, snapshots that outlive edits, generation-guarded view splices, rereads into a kept copy,
 * radio groups, file drops and worker threads. Each test builds its own InMemoryToolkit from
 * app::ToolWindows(), so no state carries from one test to the next.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <pthread.h>
#endif

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "toolkit/in_memory_toolkit.h"
#include "app/main_window_controls.h"
#include "app/tool_windows.h"
#include "platform/code_page.h"

namespace toolkit {
namespace {

using namespace main_window;

TEST(MainWindowDescription, EveryTagFindsExactlyOneCheckBox) {
  InMemoryToolkit tk{app::ToolWindows()};
  // Tags 1 to 30 are the thirty check boxes. The loop also counts the spec entries carrying each
  // tag, so a second control given the same tag fails even when the lookup finds only the first.
  for (int tag = 1; tag <= 30; ++tag) {
    TaggedControl found = tk.FindControlByTag(main_window::kWindow, tag);
    ASSERT_TRUE(found.found) << tag;
    EXPECT_EQ(found.kind, ControlKind::kCheckBox);
    int carriers = 0;
    for (const ControlSpec& spec : Spec().controls) carriers += spec.tag == tag;
    EXPECT_EQ(carriers, 1) << tag;
    std::u8string_view caption = tk.Model(main_window::kWindow).SpecOf(found.control).text;
    // Captions repeat every ten tags: tag 11 gives (11 - 1) % 10 + 1 = 1 and tag 30 gives 10, so
    // they share their numbers with tags 1 and 10.
    EXPECT_EQ(std::string(caption.begin(), caption.end()), "第" + std::to_string((tag - 1) % 10 + 1) + "列");
  }
  EXPECT_EQ(tk.FindControlByTag(main_window::kWindow, 1).control, 选择框1);
  EXPECT_EQ(tk.FindControlByTag(main_window::kWindow, 30).control, 选择框30);
  EXPECT_FALSE(tk.FindControlByTag(main_window::kWindow, 31).found);
}

TEST(MainWindowDescription, InitialState) {
  InMemoryToolkit tk{app::ToolWindows()};
  for (ControlId ticked : {选择框1, 选择框11, 选择框22, 选择框23, 选择框24, 单选框2}) EXPECT_TRUE(tk.IsTicked(ticked));
  int ticked_count = 0;
  // Only tagged check boxes are counted, so the radio button 单选框2 ticked above is not among the
  // five.
  for (int tag = 1; tag <= 30; ++tag) ticked_count += tk.IsTicked(tk.FindControlByTag(main_window::kWindow, tag).control);
  EXPECT_EQ(ticked_count, 5);
  EXPECT_FALSE(tk.IsTicked(单选框1));
  for (ControlId box : {编辑框_提取_分隔符旧, 编辑框_提取_分隔符新, 编辑框_提取_分隔符旧1, 编辑框_提取_分隔符新1}) {
    EXPECT_EQ(tk.ReadControlText(box), "----");
  }
  // Window text reads back as code page 936 bytes, so the expected caption is converted from UTF-8
  // before comparing.
  EXPECT_EQ(tk.ReadControlText(MainWindow), platform::Utf8ToCp936("穹溪文本处理工具"));
  EXPECT_EQ(tk.ReadControlText(编辑框_提取_输入), "");
}

TEST(ControlModel, MultiLineBoxesStoreEveryLineEndAsCrLf) {
  struct Case {
    std::vector<std::string> pieces;
    std::string stored;
  } cases[] = {
      {{"a\nb\n"}, "a\r\nb\r\n"},
      {{"a\rb"}, "a\r\nb"},
      {{"a\r\n\r\nb"}, "a\r\n\r\nb"},
      {{"a\r", "\nb"}, "a\r\nb"},    // a CR LF cut between two appends
      {{"a\r", "b"}, "a\r\nb"},
      {{"a\r", "\r\n"}, "a\r\n\r\n"},
      {{"a", "\r\n", "\n"}, "a\r\n\r\n"},
  };
  for (const auto& c : cases) {
    InMemoryToolkit tk{app::ToolWindows()};
    // Each piece is a separate append, so a CR ending one piece must wait to learn whether the
    // next piece starts with LF. "a\r" then "b" gives one CR LF; "a\r" then "\r\n" gives two line
    // ends.
    for (const auto& piece : c.pieces) tk.AppendEditText(编辑框_提取_输出, piece);
    EXPECT_EQ(tk.ReadControlText(编辑框_提取_输出), c.stored);
  }
  InMemoryToolkit tk{app::ToolWindows()};
  tk.WriteControlText(编辑框_提取_输入, "x\ny");
  EXPECT_EQ(tk.ReadControlText(编辑框_提取_输入), "x\r\ny");
  tk.WriteControlText(编辑框_提取_分隔符旧, "a\nb");  // single-line boxes keep what they get
  EXPECT_EQ(tk.ReadControlText(编辑框_提取_分隔符旧), "a\nb");
}

TEST(ControlModel, AWorkersWriteIsSeenByItsNextRead) {
  InMemoryToolkit tk{app::ToolWindows()};
  std::string seen_text;
  // The flags start true, so a read that missed the worker's change shows up as a failure.
  bool seen_tick = true, seen_enabled = true;
  std::thread worker([&] {
    tk.WriteControlText(透明标签2, "done");
    seen_text = tk.ReadControlText(透明标签2);
    tk.AppendEditText(编辑框_提取_输出, "piece");
    seen_text += tk.ReadControlText(编辑框_提取_输出);
    tk.SetTicked(选择框1, false);
    seen_tick = tk.IsTicked(选择框1);
    tk.SetControlEnabled(编辑框_提取_输出, false);
    seen_enabled = tk.IsEnabled(编辑框_提取_输出);
  });
  worker.join();
  EXPECT_EQ(seen_text, "donepiece");
  EXPECT_FALSE(seen_tick);
  EXPECT_FALSE(seen_enabled);
}

// A job walks the lines of the text it read while the user types into the
// box, at its start, inside it and at its end: the job sees the text as it
// was, the box the text with the edits.
TEST(ControlModel, ASharedReadKeepsItsTextWhileTheBoxIsEdited) {
  InMemoryToolkit tk{app::ToolWindows()};
  ControlModel& model = tk.Model(main_window::kWindow);
  std::string line(100, 'x');
  line += "\xD6\xD0\r\n";
  std::string text;
  while (text.size() < 3 * (size_t(1) << 20)) text += line;
  tk.WriteControlText(编辑框_提取_输入, text);
  const SharedText shared = tk.ReadControlTextShared(编辑框_提取_输入);
  size_t lines = 0;
  bool all_as_read = true;
  std::thread job([&] {
    for (std::string_view read : LinesOf(shared)) {
      // Each line the job sees must be the 102 bytes before CR LF. Any typed text leaking into the
      // snapshot breaks the match.
      all_as_read = all_as_read && read == std::string_view(line).substr(0, line.size() - 2);
      ++lines;
    }
  });
  std::string edited = text;
  for (size_t at : {size_t(0), text.size() / 2, text.size()}) {
    // The generation is read again before each splice, because a view may splice only into the
    // text it last read.
    const uint64_t generation = model.ReadChunk(编辑框_提取_输入, 0, 0, 1)->generation;
    ASSERT_TRUE(model.SpliceFromView(编辑框_提取_输入, generation, at, at, "typed"));
    edited.insert(at, "typed");
  }
  tk.AppendEditText(编辑框_提取_输入, "end");
  job.join();
  EXPECT_EQ(lines, text.size() / line.size());
  EXPECT_TRUE(all_as_read);
  EXPECT_TRUE(shared.ToText() == text);
  EXPECT_TRUE(tk.ReadControlText(编辑框_提取_输入) == edited + "end");
}

TEST(ControlModel, DisabledBoxesTakeProgramWrites) {
  InMemoryToolkit tk{app::ToolWindows()};
  tk.SetControlEnabled(编辑框_提取_输出, false);
  tk.WriteControlText(编辑框_提取_输出, "a");
  tk.AppendEditText(编辑框_提取_输出, "b");
  EXPECT_EQ(tk.ReadControlText(编辑框_提取_输出), "ab");
}

TEST(ControlModel, ViewSplicesApplyOnlyToTheTextTheViewSaw) {
  InMemoryToolkit tk{app::ToolWindows()};
  ControlModel& model = tk.Model(main_window::kWindow);
  tk.WriteControlText(编辑框_提取_输入, "ab\r\ncd");
  uint64_t seen = model.ReadChunk(编辑框_提取_输入, 0, 0, 100)->generation;
  // Offsets are bytes of the stored text. The range 1 to 4 covers "b\r\n", leaving the 8 bytes
  // "aX\r\nYcd".
  EXPECT_TRUE(model.SpliceFromView(编辑框_提取_输入, seen, 1, 4, "X\r\nY"));  // "b\r\n" replaced
  EXPECT_EQ(tk.ReadControlText(编辑框_提取_输入), "aX\r\nYcd");
  // A range ending past the 8 bytes now held is refused, and the text stays as it was.
  EXPECT_FALSE(model.SpliceFromView(编辑框_提取_输入, seen, 5, 99, ""));  // beyond the end
  tk.AppendEditText(编辑框_提取_输入, "\r");
  // An append leaves the view's generation valid, so this splice is still accepted.
  EXPECT_TRUE(model.SpliceFromView(编辑框_提取_输入, seen, 0, 0, "<"));
  EXPECT_EQ(model.ReadChunk(编辑框_提取_输入, seen, 0, 100)->written, 10u);  // a user edit is no append
  // The CR appended before the user's splice is still waiting, so this LF completes it instead of
  // adding a second line end.
  tk.AppendEditText(编辑框_提取_输入, "\n!");  // still the lone CR's LF
  EXPECT_EQ(tk.ReadControlText(编辑框_提取_输入), "<aX\r\nYcd\r\n!");
  tk.WriteControlText(编辑框_提取_输入, "new");
  EXPECT_FALSE(model.SpliceFromView(编辑框_提取_输入, seen, 0, 0, "old"));  // the program's write wins
  EXPECT_EQ(tk.ReadControlText(编辑框_提取_输入), "new");
}

TEST(InMemoryToolkit, ReadingAgainSeesEveryChangeOfTheControl) {
  InMemoryToolkit tk{app::ToolWindows()};
  ControlModel& model = tk.Model(main_window::kWindow);
  ControlTextCopy copy;
  auto again = [&] { return tk.ReadControlTextAgain(编辑框_提取_输入, copy); };
  tk.WriteControlText(编辑框_提取_输入, "a");
  EXPECT_EQ(again(), "a");
  EXPECT_EQ(again(), "a");
  tk.AppendEditText(编辑框_提取_输入, "b");
  EXPECT_EQ(again(), "ab");
  EXPECT_TRUE(model.SpliceFromView(编辑框_提取_输入, model.ReadChunk(编辑框_提取_输入, 0, 0, 9)->generation, 0, 1, "x"));
  EXPECT_EQ(again(), "xb");  // a user's edit too
  tk.WriteControlText(编辑框_提取_分隔符旧, "|");
  EXPECT_EQ(tk.ReadControlTextAgain(编辑框_提取_分隔符旧, copy), "|");  // a copy used for another control
  // A write from another thread is seen by the next reread on this thread.
  std::thread([&] { tk.WriteControlText(编辑框_提取_输入, "from a worker"); }).join();
  EXPECT_EQ(again(), "from a worker");
}

TEST(ControlModel, RadioButtonsFormOneGroup) {
  InMemoryToolkit tk{app::ToolWindows()};
  tk.SetTicked(单选框1, true);
  EXPECT_TRUE(tk.IsTicked(单选框1));
  EXPECT_FALSE(tk.IsTicked(单选框2));
  tk.SetTicked(单选框1, false);  // a radio button is unselected only by selecting another
  EXPECT_TRUE(tk.IsTicked(单选框1));
}

TEST(InMemoryToolkit, DropsReachOnlyRegisteredEnabledBoxes) {
  InMemoryToolkit tk{app::ToolWindows()};
  std::vector<std::string> got;
  tk.SetEventHandler([&](ControlId control, toolkit::ControlEvent, std::string_view argument) {
    if (control == 拖放对象1) got.emplace_back(argument);
  });
  tk.RaiseEvent(拖放对象1, "/tmp/before");
  EXPECT_TRUE(tk.RegisterFileDrop(拖放对象1, 编辑框_提取_输入));
  // Registering 按钮1 as the drop source is refused.
  EXPECT_FALSE(tk.RegisterFileDrop(按钮1, 编辑框_提取_输入));
  tk.RaiseEvent(拖放对象1, "/tmp/after");
  tk.SetControlEnabled(编辑框_提取_输入, false);
  tk.RaiseEvent(拖放对象1, "/tmp/disabled");
  // Only the drop raised while the registration holds and the box is enabled reaches the handler.
  EXPECT_EQ(got, std::vector<std::string>{"/tmp/after"});
}

TEST(InMemoryToolkit, WorkersRunDetachedAndCanBeAwaited) {
  InMemoryToolkit tk{app::ToolWindows()};
  // Four workers each append one x. The order does not matter because the bytes are all equal, and
  // the check shows WaitForWorkers returns only after all four have run.
  for (int i = 0; i < 4; ++i) tk.StartWorkerThread([&tk] { tk.AppendEditText(编辑框_提取_输出, "x"); });
  tk.WaitForWorkers();
  EXPECT_EQ(tk.ReadControlText(编辑框_提取_输出), "xxxx");
}

#ifndef _WIN32
// Makes every thread started while it lives ask for a stack larger than the
// address space, so that the system refuses to start it.
class ThreadsCannotStart {
 public:
  // Saves the current default thread attributes, then installs ones asking for a 2^62-byte stack.
  // The temporary attributes can be destroyed at once because the default holds its own copy.
  ThreadsCannotStart() {
    pthread_getattr_default_np(&saved_);
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, size_t{1} << 62);
    pthread_setattr_default_np(&huge);
    pthread_attr_destroy(&huge);
  }
  // Restores the saved defaults before destroying them, so threads started after this object ends
  // start normally.
  ~ThreadsCannotStart() {
    pthread_setattr_default_np(&saved_);
    pthread_attr_destroy(&saved_);
  }

 private:
  pthread_attr_t saved_;
};

TEST(InMemoryToolkit, AWorkerThatCannotStartIsNotAwaited) {
  auto tk = std::make_unique<InMemoryToolkit>(app::ToolWindows());
  std::atomic<bool> ran = false;
  {
    ThreadsCannotStart refusal;
    // This start fails while the refusal is in force; its work never runs, which the final check
    // on ran confirms.
    tk->StartWorkerThread([&ran] { ran = true; });
  }
  tk->StartWorkerThread([] {});
  // Waits on a thread of its own, so that a wait that never ends fails the
  // test instead of hanging it.
  auto waited = std::make_shared<std::promise<void>>();
  std::future<void> done = waited->get_future();
  // The thread holds the promise by shared ownership and the toolkit by reference, so it can
  // outlive the test if the wait never ends.
  std::thread([&tk = *tk, waited] {
    tk.WaitForWorkers();
    waited->set_value();
  }).detach();
  if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    tk.release();  // its destructor would wait for ever too
    FAIL() << "WaitForWorkers waits for a worker that never started";
  }
  EXPECT_FALSE(ran);
}
#endif  // Windows has no default thread attributes to make a start fail with

}  // namespace
}  // namespace toolkit
