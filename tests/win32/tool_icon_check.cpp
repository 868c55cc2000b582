/*
 * Decides whether an icon is the tool's. GetIconInfo yields its colour and mask bitmaps, and the
 * colour bitmap must be exactly size by size. Its pixels are read as a top-down 32-bit image, and
 * three spots given on a 16-unit grid are scaled to that size and compared by RGB, alpha ignored.
 * The first mismatch becomes the failure message, with both colours in hex.
 */
#include "tests/win32/tool_icon_check.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace win32_test {

namespace {

// A spot of the drawing, on its 16-unit grid, and its colour (0xRRGGBB).
struct Spot {
  double x, y;
  uint32_t colour;
  const char* what;
};
// At 32 pixels the first spot is column size_t(4.5 * 32 / 16) = 9, row 8; at 16 pixels it is
// column 4, row 4.
constexpr Spot kSpots[] = {
    {4.5, 4, 0xffb020, "the key field"},
    {10, 8, 0xffffff, "a record's field"},
    {8, 6, 0x1d5fbf, "the background between records"},
};

// The icon's colour pixels, top row first, as 0xAARRGGBB.
std::vector<uint32_t> PixelsOf(const ICONINFO& info, int size) {
  std::vector<uint32_t> pixels(size_t(size) * size);
  BITMAPINFO form{};
  // The negative height asks for top-down rows, so row 0 is the top; 32-bit BI_RGB pixels read as
  // 0xAARRGGBB words.
  form.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, info.hbmColor, 0, UINT(size), pixels.data(), &form, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  // A partial read empties the result, which the caller reports as unreadable pixels.
  if (rows != size) pixels.clear();
  return pixels;
}

std::string Hex(uint32_t colour) {
  char text[8];
  // "#", six hex digits and the terminator fill the eight characters exactly.
  std::snprintf(text, sizeof text, "#%06x", unsigned(colour));
  return text;
}

}  // namespace

::testing::AssertionResult IsToolIcon(HICON icon, int size) {
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return ::testing::AssertionFailure() << "no icon";
  BITMAP form{};
  GetObjectW(info.hbmColor, sizeof form, &form);
  const std::vector<uint32_t> pixels = form.bmWidth == size ? PixelsOf(info, size) : std::vector<uint32_t>{};
  // GetIconInfo hands over bitmaps that the caller must delete, so the pixels are read before
  // this.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  if (form.bmWidth != size || form.bmHeight != size) {
    return ::testing::AssertionFailure() << "an icon of " << form.bmWidth << "x" << form.bmHeight << ", not " << size;
  }
  if (pixels.empty()) return ::testing::AssertionFailure() << "its pixels cannot be read";
  for (const Spot& spot : kSpots) {
    // Spot coordinates are truncated to whole pixels, and the mask drops the alpha byte.
    const uint32_t pixel = pixels[size_t(spot.y * size / 16) * size + size_t(spot.x * size / 16)] & 0xffffff;
    if (pixel != spot.colour) {
      return ::testing::AssertionFailure() << "colour " << Hex(pixel) << " where the drawing has " << spot.what << " ("
                                           << Hex(spot.colour) << ") at " << size << " pixels";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace win32_test
