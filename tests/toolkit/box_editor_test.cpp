// The shared box editor on a surface of the test's own: the script every
// front end's box runs too, with workers on threads of their own and the
// window thread's queue run by the test.
#include "toolkit/box_editor.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "app/main_window_controls.h"
#include "tests/toolkit/box_editor_script.h"

namespace toolkit {
namespace {

class QueuedSurface : public BoxSurface {
 public:
  void Redraw() override {}
  void UpdateScrollRanges() override {}
  void ScrollToStart() override {}
  void EnsureCaretVisible() override {}
  size_t RowsInView() const override { return 10; }
  bool Enabled() const override { return true; }
  void LearnSoon() override { learn_ = true; }
  void PutOnClipboard(const std::u16string& text) override { clipboard = text; }
  std::u16string ClipboardText() override { return clipboard; }
  std::function<void(std::function<void()>)> PostToWindowThread() override {
    return [this](std::function<void()> work) {
      std::lock_guard lock(mutex_);
      posted_.push_back(std::move(work));
    };
  }
  void RunInBackground(std::function<void()> work) { workers_.emplace_back(std::move(work)); }

  // The window thread's loop, until the workers have ended and everything
  // they posted and every slice of learning asked for has run.
  void Settle(BoxEditor& editor) {
    for (;;) {
      for (std::thread& worker : workers_) worker.join();
      workers_.clear();
      std::vector<std::function<void()>> posted;
      {
        std::lock_guard lock(mutex_);
        posted.swap(posted_);
      }
      for (auto& work : posted) work();
      if (learn_) {
        learn_ = false;
        editor.LearnSlice();
      }
      if (posted.empty() && !learn_ && workers_.empty()) return;
    }
  }

  std::u16string clipboard;

 private:
  bool learn_ = false;
  std::mutex mutex_;
  std::vector<std::function<void()>> posted_;
  std::vector<std::thread> workers_;
};

TEST(BoxEditor, TheFrontEndsScriptLeavesTheExpectedTextCaretAndClipboard) {
  ControlModel model(main_window::Spec());
  QueuedSurface surface;
  BoxEditor editor(model, main_window::编辑框_提取_输入, surface, PlatformLines::kCrLf);
  editor.hooks.run_in_background = [&surface](std::function<void()> work) { surface.RunInBackground(std::move(work)); };
  editor.Follow();  // as a box does once made
  testing::BoxUnderTest box{editor, [&] { return model.ReadText(main_window::编辑框_提取_输入); },
                            [&] { return surface.clipboard; },
                            [&](const std::u16string& text) { surface.clipboard = text; },
                            [&] { surface.Settle(editor); }};
  const std::vector<testing::BoxState> seen = testing::RunBoxEditorScript(box);
  const std::vector<testing::BoxState> expected = testing::ExpectedBoxStates();
  const std::vector<testing::BoxStep> steps = testing::BoxEditorScript();
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].text.size() < 100 ? seen[i].text : "(large)", expected[i].text.size() < 100 ? expected[i].text : "(large)")
        << steps[i].what;
    EXPECT_TRUE(seen[i] == expected[i]) << steps[i].what << ": caret " << seen[i].caret << ", expected "
                                        << expected[i].caret;
  }
}

TEST(BoxEditor, PlatformTextAndBoxLinesCarryLineEndsBothWays) {
  const std::string box = platform::Utf8ToCp936("甲\r\nb\r\n");
  EXPECT_EQ(PlatformText(box, PlatformLines::kLf), u"甲\nb\n");
  EXPECT_EQ(PlatformText(box, PlatformLines::kCrLf), u"甲\r\nb\r\n");
  for (std::u16string_view platform : {u"甲\nb\n", u"甲\r\nb\r\n", u"甲\rb\r"}) EXPECT_EQ(BoxLines(platform), box);
}

}  // namespace
}  // namespace toolkit
