/*
 * Drives the main window's event handling through the in-memory toolkit, as a user would: each
 * test raises control events, lets worker jobs finish, then reads back control texts, ticks, the
 * clipboard and opened links. Control texts are compared in code page 936, so expected Chinese
 * literals go through Gbk first. The remote configuration is one shared global, which the
 * promotion test loads case by case and then resets. The file-drop tests write real files into a
 * per-fixture temporary folder and remove it afterwards; drops work only after the created event
 * or an explicit RegisterFileDrops call.
 */
#include "app/commands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <fstream>
#include <new>

#include "app/main_window.h"
#include "app/process_state.h"
#include "app/promotion.h"
#include "toolkit/in_memory_toolkit.h"
#include "app/main_window_controls.h"
#include "app/tool_windows.h"
#include "cloud/remote_config.h"
#include "platform/code_page.h"

namespace app {
namespace {

using namespace main_window;
using toolkit::ControlId;

// Source literals are UTF-8 while the controls hold code page 936 bytes; this converts an expected
// text so the two compare byte for byte.
std::string Gbk(const char* utf8) { return platform::Utf8ToCp936(utf8); }

// MainWindow after its created event, driven as a user would.
class MainWindowTest : public ::testing::Test {
 protected:
  // Every fixture test starts from the state the created event leaves, with all control events
  // routed to HandleMainWindowEvent as the real window routes them.
  void SetUp() override {
    tk_.SetEventHandler([this](ControlId control, toolkit::ControlEvent, std::string_view argument) {
      HandleMainWindowEvent(tk_, control, argument);
    });
    OnMainWindowCreated(tk_);
  }
  // The button's job may finish on a worker thread, so reading an output box before WaitForWorkers
  // returns could see the old text.
  void Click(ControlId control) {
    tk_.RaiseEvent(control);
    tk_.WaitForWorkers();
  }
  // A fresh toolkit per test, so every control text and tick starts from the tool's designed
  // initial value.
  toolkit::InMemoryToolkit tk_{app::ToolWindows()};
};

// The created event fills the process state and builds the window title from its version, so
// version 1 shows as " V1" at the end of the title.
TEST_F(MainWindowTest, CreatedEventSetsVersionKeyAndTitle) {
  EXPECT_EQ(Process().version, 1);
  EXPECT_EQ(Process().appKey, "qxtxt");
  EXPECT_EQ(tk_.ReadControlText(MainWindow), Gbk("穹溪文本处理工具 V1"));
}

TEST_F(MainWindowTest, PromotionTextsAndLinksFromTheConfiguration) {
  // Each case pairs a configuration with the text both labels show, the links that clicking both
  // labels opens, and the address the browser box is given.
  struct Case {
    const char* config;
    std::string text;
    std::vector<std::string> opened;
    std::string feedback;
  } cases[] = {
      {R"({"params":{"qxtxt":{"adtxt":"穹溪出品","adurl":"http://127.0.0.1/ad","fb":"http://127.0.0.1/fb"}}})",
       Gbk("穹溪出品"), {"http://127.0.0.1/ad", "http://127.0.0.1/ad"}, "http://127.0.0.1/fb"},
      {R"({"params":{"qxtxt":{"adtxt":"只有文字"}}})", Gbk("只有文字"), {}, ""},
      {R"({"params":{"other":{"adtxt":"x","adurl":"http://127.0.0.1/x"}}})", "", {}, ""},
      // Only web addresses from the service leave the tool.
      {R"({"params":{"qxtxt":{"adtxt":"本地","adurl":"file:///C:/Windows/System32/calc.exe","fb":"file:///etc/passwd"}}})",
       Gbk("本地"), {}, ""},
      {R"({"params":{"qxtxt":{"adtxt":"共享","adurl":"\\\\host\\share\\x.exe","fb":"\\\\host\\fb.html"}}})",
       Gbk("共享"), {}, ""},
      {R"j({"params":{"qxtxt":{"adtxt":"相对","adurl":"www.example.com","fb":"javascript:alert(1)"}}})j", Gbk("相对"), {},
       ""},
      {R"({"params":{"qxtxt":{"adtxt":"点击<b>这里</b> & 看看"}}})", Gbk("点击<b>这里</b> & 看看"), {}, ""},
  };
  // A fresh toolkit per case keeps one case's label texts and opened links out of the next; only
  // the global configuration carries over, and it is reloaded for each case.
  for (const Case& c : cases) {
    toolkit::InMemoryToolkit tk{app::ToolWindows()};
    // The JSON is passed in code page 936, the encoding the label texts are compared in.
    cloud::RemoteConfig()->LoadJsonText(Gbk(c.config));
    FillPromotion(tk);
    EXPECT_EQ(tk.ReadControlText(透明标签10), c.text) << c.config;
    EXPECT_EQ(tk.ReadControlText(透明标签11), c.text) << c.config;
    EXPECT_EQ(tk.BrowserAddress(超文本浏览框1), c.feedback) << c.config;
    tk.SetEventHandler([&tk](ControlId control, toolkit::ControlEvent, std::string_view argument) {
      HandleMainWindowEvent(tk, control, argument);
    });
    // Both labels open the same address, so the first case expects it twice; cases whose address
    // is not an http one, or that give none, expect nothing opened.
    tk.RaiseEvent(透明标签10);
    tk.RaiseEvent(透明标签11);
    EXPECT_EQ(tk.OpenedUrls(), c.opened) << c.config;
  }
  // Resets the shared configuration so that later tests do not see the last case's parameters.
  cloud::RemoteConfig() = std::make_unique<cloud::CloudObject>();
}

// With the window's default ticks, extraction keeps only the first field of "a----b", and merging
// joins the line keyed "k" in both inputs, keeping four of its five fields.
TEST_F(MainWindowTest, ProcessButtonsRunTheJobs) {
  tk_.WriteControlText(编辑框_提取_输入, "a----b\r\n");
  Click(按钮4);
  EXPECT_EQ(tk_.ReadControlText(编辑框_提取_输出), "a\r\n");
  tk_.WriteControlText(编辑框_合并_输入1, "k\r\n");
  tk_.WriteControlText(编辑框_合并_输入2, "k----2----3----4----5\r\n");
  Click(按钮9);
  EXPECT_EQ(tk_.ReadControlText(编辑框_合并_输出1), "k----2----3----4\r\n");
}

// The sample button fills the input and the output and ticks 选择框1, so the output reflects the
// columns ticked by the sample.
TEST_F(MainWindowTest, ExtractionSample) {
  Click(按钮5);
  EXPECT_EQ(tk_.ReadControlText(编辑框_提取_输入), ExtractionSample());
  EXPECT_EQ(tk_.ReadControlText(编辑框_提取_输出), "1----5----7\r\n1----5----7\r\n");
  EXPECT_EQ(tk_.ReadControlText(透明标签2), Gbk("处理完成"));
  EXPECT_TRUE(tk_.IsTicked(选择框1));
}

// The merge sample joins the two built-in texts; only the keys 123456 and 223456 of text two also
// appear in text one, so two lines come out.
TEST_F(MainWindowTest, MergeSample) {
  Click(按钮8);
  EXPECT_EQ(tk_.ReadControlText(编辑框_合并_输出1),
            "123456----v0fo7ne6----a896ea4e2073b86a221ea5bac69735d20fffd3b0731c748bd0ce6932b6a761b4----13510612151\r\n"
            "223456----nkptd9dr----2300e3d310d7d8839cd7e5371c0be140df6b48d1b14bd378c55af80dcc7674c2----17678367514\r\n");
  EXPECT_EQ(tk_.ReadControlText(透明标签9), Gbk("处理完成"));
}

// Text two must hold four lines of four "----" fields: a six-digit key, 8 characters, 64 lowercase
// hex digits and 11 digits.
TEST(Samples, MergeTextTwoHasTheAgreedShape) {
  text::Pieces lines = text::SplitLines(MergeSample2());
  ASSERT_EQ(lines.size(), 4u);
  const char* keys[] = {"123456", "223456", "323456", "423456"};
  for (size_t i = 0; i < 4; ++i) {
    text::Pieces fields = text::Split(lines[i], "----");
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0], keys[i]);
    EXPECT_EQ(fields[1].size(), 8u);
    EXPECT_EQ(fields[2].size(), 64u);
    EXPECT_EQ(fields[2].find_first_not_of("0123456789abcdef"), std::string_view::npos);
    EXPECT_EQ(fields[3].size(), 11u);
    EXPECT_EQ(fields[3].find_first_not_of("0123456789"), std::string_view::npos);
  }
  // Text one is stored in code page 936 and holds only the first two of those keys, which is why
  // the merge sample yields two lines.
  EXPECT_EQ(MergeSample1(), Gbk("123456----人脸----2020/01/24 21:45:27----违规业务\r\n"
                                "223456----人脸----2020/01/24 21:45:27----违规业务\r\n"));
}

TEST_F(MainWindowTest, CopyAndClear) {
  Click(按钮2);  // copying an empty box still says so
  EXPECT_EQ(tk_.ClipboardText(), "");
  EXPECT_EQ(tk_.ReadControlText(透明标签2), Gbk("复制成功"));
  Click(按钮1);
  EXPECT_EQ(tk_.ReadControlText(透明标签2), "");

  tk_.WriteControlText(编辑框_合并_输出1, "merged\r\n");
  Click(按钮10);
  EXPECT_EQ(tk_.ClipboardText(), "merged\r\n");
  Click(按钮11);
  EXPECT_EQ(tk_.ReadControlText(编辑框_合并_输出1), "");
  EXPECT_EQ(tk_.ReadControlText(透明标签9), Gbk("复制成功"));  // the merge status stays

  // Fills all three input boxes, then each of the three clear buttons must empty its own box.
  for (ControlId box : {编辑框_提取_输入, 编辑框_合并_输入1, 编辑框_合并_输入2}) tk_.WriteControlText(box, "x");
  Click(按钮3);
  Click(按钮6);
  Click(按钮7);
  for (ControlId box : {编辑框_提取_输入, 编辑框_合并_输入1, 编辑框_合并_输入2}) EXPECT_EQ(tk_.ReadControlText(box), "");
}

TEST_F(MainWindowTest, EditingTheExtractionInputClearsOnlyItsStatus) {
  tk_.WriteControlText(透明标签2, "s2");
  tk_.WriteControlText(透明标签9, "s9");
  tk_.RaiseEvent(编辑框_提取_输入);  // the user typed
  EXPECT_EQ(tk_.ReadControlText(透明标签2), "");
  EXPECT_EQ(tk_.ReadControlText(透明标签9), "s9");
}

// Drop writes "previous" first, so a drop that loads nothing shows as an empty box rather than the
// old text.
class DroppedFileTest : public MainWindowTest {
 protected:
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    // u8path reads the name as UTF-8, so a Chinese file name reaches the file system intact; the
    // returned path is what the drop event carries.
    std::filesystem::path path = dir_ / std::filesystem::u8path(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  std::string Drop(ControlId drop_object, ControlId box, const std::string& paths) {
    tk_.WriteControlText(box, "previous");
    tk_.RaiseEvent(drop_object, paths);
    return tk_.ReadControlText(box);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // A random suffix keeps separate runs from sharing a folder; TearDown removes it with every file
  // written there.
  std::filesystem::path dir_ = [] {
    auto dir = std::filesystem::temp_directory_path() / ("qxtxt-drop-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(dir);
    return dir;
  }();
};

// Each file holds the same words in a different encoding; every expected text is code page 936
// except the one kept as its bytes, and files are named f0, f1 and so on so that each case has its
// own.
TEST_F(DroppedFileTest, DecodesEachEncoding) {
  const std::string chinese = Gbk("中文----测试\r\n");
  struct Case {
    std::string bytes, text;
  } cases[] = {
      {"\xEF\xBB\xBF中文----测试\r\n", chinese},                 // UTF-8 with mark
      {"中文----测试\r\n", chinese},                             // UTF-8 without mark
      {"caf\xC3\xA9----1", "caf\xC3\xA9----1"},                  // two-byte UTF-8 only: local code page
      {chinese, chinese},                                        // code page 936
      {std::string("\xFF\xFE\x2D\x4E\x87\x65-\0", 8), Gbk("中文-")},  // UTF-16LE with mark
      {std::string("\xFE\xFF\x4E\x2D\x65\x87", 6), Gbk("中文")},      // UTF-16BE with mark
      {std::string("1\0-\0-\0\x2D\x4E", 8), Gbk("1--中")},            // UTF-16LE without mark
      {std::string("ab\0cd", 5), "ab"},                               // ends at a zero byte
      {"", ""},
  };
  int i = 0;
  for (const auto& c : cases) {
    std::string path = WriteFile("f" + std::to_string(i++), c.bytes);
    EXPECT_EQ(Drop(拖放对象1, 编辑框_提取_输入, path), c.text) << path;
  }
}

// Several paths joined by CRLF, or a path that does not exist, must empty the box rather than keep
// "previous".
TEST_F(DroppedFileTest, EachDropObjectLoadsItsOwnBoxAndSeveralFilesEmptyIt) {
  std::string path = WriteFile("记录.txt", "k----v");  // a Chinese file name
  EXPECT_EQ(Drop(拖放对象2, 编辑框_合并_输入1, path), "k----v");
  EXPECT_EQ(Drop(拖放对象3, 编辑框_合并_输入2, path), "k----v");
  EXPECT_EQ(Drop(拖放对象1, 编辑框_提取_输入, path + "\r\n" + path + "\r\n"), "");
  EXPECT_EQ(Drop(拖放对象1, 编辑框_提取_输入, (dir_ / "missing").string()), "");
}

// Boxes that cannot take a text longer than 100 bytes, as when memory
// runs out while a large file goes in.
class ShortOfMemoryToolkit : public toolkit::InMemoryToolkit {
 public:
  ShortOfMemoryToolkit() : InMemoryToolkit(app::ToolWindows()) {}
  // Any text longer than 100 bytes makes the write throw bad_alloc, as a failed allocation would;
  // shorter texts such as "previous" and the status message go through.
  void WriteControlText(ControlId control, std::string_view text) override {
    if (text.size() > 100) throw std::bad_alloc();
    InMemoryToolkit::WriteControlText(control, text);
  }
};

// The 1000-byte file passes the 100-byte limit, so each drop object must catch the failure, empty
// its box and show the message in its own page's status label.
TEST_F(DroppedFileTest, AFileTooLargeForTheMemoryLeftEmptiesItsBoxAndSaysSoOnThePage) {
  const std::string path = WriteFile("large.txt", std::string(1000, 'x'));
  const struct {
    ControlId drop_object, box, status;
  } drops[] = {{拖放对象1, 编辑框_提取_输入, 透明标签2}, {拖放对象2, 编辑框_合并_输入1, 透明标签9},
               {拖放对象3, 编辑框_合并_输入2, 透明标签9}};
  for (const auto& drop : drops) {
    ShortOfMemoryToolkit tk;
    tk.SetEventHandler([&tk](ControlId control, toolkit::ControlEvent, std::string_view argument) {
      HandleMainWindowEvent(tk, control, argument);
    });
    // The created event is not raised here, so drops are enabled by calling RegisterFileDrops
    // directly; without it the drop is refused, as the next test shows.
    RegisterFileDrops(tk);
    tk.WriteControlText(drop.box, "previous");
    tk.RaiseEvent(drop.drop_object, path);
    EXPECT_EQ(tk.ReadControlText(drop.box), "");
    EXPECT_EQ(tk.ReadControlText(drop.status), Gbk("内存不足，文件未载入"));
  }
}

// Without the created event, a drop must leave the box's text untouched.
TEST(DropRegistration, DropsBeforeTheCreatedEventAreRefused) {
  toolkit::InMemoryToolkit tk{app::ToolWindows()};
  tk.SetEventHandler([&tk](ControlId control, toolkit::ControlEvent, std::string_view argument) {
    HandleMainWindowEvent(tk, control, argument);
  });
  tk.WriteControlText(编辑框_提取_输入, "kept");
  tk.RaiseEvent(拖放对象1, "/nonexistent");
  EXPECT_EQ(tk.ReadControlText(编辑框_提取_输入), "kept");
}

}  // namespace
}  // namespace app
