// The Windows programs as the file manager and a file's properties show
// them: the tool's icon first among their icons, drawn for each size, and a
// version resource with the product's name, the version and what the
// program is.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <cwchar>
#include <vector>

#include "platform/wide_text_win.h"
#include "qxtxt/build_config.h"
#include "tests/win32/tool_icon_check.h"
#include "win32/program_icon.h"

namespace {

struct Program {
  const char* path;
  const wchar_t* name;
  const wchar_t* description;
};
const Program kPrograms[] = {
    {QXTXT_TOOL_PATH, L"qxtxt", L"穹溪文本处理工具"},
    {QXTXT_BATCH_PATH, L"qxtxt-batch", L"穹溪文本处理工具：文件的文本分隔与合并（命令行）"},
    {QXTXT_CLOUD_PATH, L"qxtxt-cloud", L"穹溪文本处理工具：云服务的对象与文件（命令行）"},
};

// A value of the version resource's strings in Chinese (PRC), UTF-16.
std::wstring VersionText(const std::vector<char>& resource, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring path = std::wstring(L"\\StringFileInfo\\080404b0\\") + name;
  if (!VerQueryValueW(resource.data(), path.c_str(), &value, &length)) return L"(none)";
  return static_cast<const wchar_t*>(value);
}

// The sizes of the entries of an icon resource, in pixels.
#pragma pack(push, 2)
struct IconGroupEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bits;
  DWORD bytes;
  WORD id;
};
struct IconGroup {
  WORD reserved, type, count;
  IconGroupEntry entries[1];
};
#pragma pack(pop)

std::vector<int> IconSizes(const wchar_t* program) {
  std::vector<int> sizes;
  HMODULE module = LoadLibraryExW(program, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) return sizes;
  if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(QXTXT_PROGRAM_ICON), RT_GROUP_ICON)) {
    const auto* group = static_cast<const IconGroup*>(LockResource(LoadResource(module, found)));
    for (WORD i = 0; group && i < group->count; ++i) {
      sizes.push_back(group->entries[i].width ? group->entries[i].width : 256);
    }
  }
  FreeLibrary(module);
  return sizes;
}

TEST(ProgramResources, EachProgramShowsTheToolsIconInEverySize) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(platform::Wide(program.path));
    const std::wstring path = platform::Wide(program.path);
    EXPECT_EQ(IconSizes(path.c_str()), (std::vector<int>{16, 32, 48, 256}));
    // What the file manager shows: the program's first icon.
    HICON large = nullptr, small = nullptr;
    ExtractIconExW(path.c_str(), 0, &large, &small, 1);
    EXPECT_TRUE(win32_test::IsToolIcon(large, GetSystemMetrics(SM_CXICON)));
    EXPECT_TRUE(win32_test::IsToolIcon(small, GetSystemMetrics(SM_CXSMICON)));
    DestroyIcon(large);
    DestroyIcon(small);
  }
}

TEST(ProgramResources, EachProgramNamesTheProductItsVersionAndWhatItIs) {
  const std::wstring version = platform::Wide(build_config::kVersionText);
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(platform::Wide(program.path));
    const std::wstring path = platform::Wide(program.path);
    DWORD ignored = 0;
    std::vector<char> resource(GetFileVersionInfoSizeW(path.c_str(), &ignored));
    ASSERT_FALSE(resource.empty());
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, DWORD(resource.size()), resource.data()));
    EXPECT_EQ(VersionText(resource, L"ProductName"), L"穹溪文本处理工具");
    EXPECT_EQ(VersionText(resource, L"ProductVersion"), version);
    EXPECT_EQ(VersionText(resource, L"FileVersion"), version);
    EXPECT_EQ(VersionText(resource, L"FileDescription"), program.description);
    EXPECT_EQ(VersionText(resource, L"OriginalFilename"), std::wstring(program.name) + L".exe");
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(resource.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), build_config::kVersion);
    EXPECT_EQ(HIWORD(fixed->dwProductVersionMS), build_config::kVersion);
  }
}

}  // namespace
