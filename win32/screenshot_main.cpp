// Saves a picture of each page of MainWindow and of UpdateWindow as BMP
// files, as Windows (or Wine) draws them:
//   qxtxt-screenshot OUTPUT_DIR
// The main window shows the state after its created event and both samples;
// the feedback page links to the service's page on the build's service host;
// the update window shows an update log and a download under way.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/main_window_controls.h"
#include "update/update_window_controls.h"
#include "platform/code_page.h"
#include "platform/process.h"
#include "qxtxt/build_config.h"
#include "win32/tool_main.h"

namespace {

// Paints the window and runs the message loop for a while, so that what it
// painted has reached the screen (Wine hands painted windows to X in batches).
void PaintNow(HWND window) {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  const DWORD until = GetTickCount() + 500;
  MSG message;
  while (GetTickCount() < until) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(10);
  }
}

// The window's client area, as the screen shows it, as a 32-bit BMP file.
bool SaveBitmap(HWND window, const std::string& path) {
  RECT client;
  GetClientRect(window, &client);
  POINT corner{0, 0};
  ClientToScreen(window, &corner);
  const int width = client.right, height = client.bottom;
  HDC screen = GetDC(nullptr), memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, corner.x, corner.y, SRCCOPY);
  SelectObject(memory, old);
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;  // bottom-up rows, as BMP files hold them
  info.biPlanes = 1;
  info.biBitCount = 32;
  info.biCompression = BI_RGB;
  std::vector<char> pixels(size_t(width) * size_t(height) * 4);
  GetDIBits(memory, bitmap, 0, UINT(height), pixels.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  for (size_t alpha = 3; alpha < pixels.size(); alpha += 4) pixels[alpha] = char(0xFF);  // opaque, for readers that heed it
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = DWORD(file.bfOffBits + pixels.size());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&info), sizeof info);
  out.write(pixels.data(), std::streamsize(pixels.size()));
  std::printf("%s\n", path.c_str());
  return bool(out);
}

void SavePictures(win32::Win32Toolkit& toolkit, const std::string& out) {
  using namespace main_window;
  CreateDirectoryA(out.c_str(), nullptr);
  toolkit.SetBrowserAddress(超文本浏览框1, std::string("http://") + build_config::kServiceHost + ":1337/feedback.html");
  app::RunExtractionSample(toolkit);
  app::RunMergeSample(toolkit);
  toolkit.WaitForWorkers();
  toolkit.SyncAll();
  bool saved = true;
  for (int page = 0; page < 3; ++page) {
    toolkit.SelectPage(选择夹1, page);
    PaintNow(toolkit.Window());
    saved = SaveBitmap(toolkit.Window(), out + "/windows-page-" + std::to_string(page + 1) + ".bmp") && saved;
  }
  HWND update = toolkit.Window(update_window::kWindow);
  toolkit.WriteControlText(update_window::编辑框1, platform::Utf8ToCp936("1. 合并更快\r\n2. 修正拖放"));
  toolkit.SetProgressRange(update_window::进度条1, 0, 100);
  toolkit.SetProgressPosition(update_window::进度条1, 40);
  toolkit.SyncAll();
  ShowWindow(update, SW_SHOW);
  PaintNow(update);
  saved = SaveBitmap(update, out + "/windows-update-window.bmp") && saved;
  platform::EndProcess(saved ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  win32::RunTool([&out](win32::Win32Toolkit& toolkit) { SavePictures(toolkit, out); });
}
