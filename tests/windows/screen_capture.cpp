/*
 * Copies a screen rectangle into a memory bitmap, reads it back as 24-bit bottom-up rows and
 * writes them behind a BMP file header and info header. DescribePath turns a relative name into
 * its full path for printing, adding the Unix form for drive Z:.
 */
#include "screen_capture.h"

#include <cstdio>
#include <vector>

namespace kr::test {

bool SaveScreenArea(const RECT& area, const std::string& path) {
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  // An empty or inverted rectangle returns false before any GDI object is created.
  if (width <= 0 || height <= 0) return false;

  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
  // The bitmap is selected into the memory DC so BitBlt draws into it, then deselected, since
  // GetDIBits needs it not selected.
  HGDIOBJ previous = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
  ::SelectObject(memory, previous);

  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;  // bottom-up, as the file stores it
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  // Each row is padded to a multiple of 4 bytes: a width of 10 gives 30 bytes, rounded to 32.
  const DWORD rowBytes = DWORD((width * 3 + 3) & ~3);
  header.biSizeImage = rowBytes * DWORD(height);
  std::vector<BYTE> pixels(header.biSizeImage);
  const int rows = ::GetDIBits(memory, bitmap, 0, UINT(height), pixels.data(),
                               reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  // The GDI objects are released before this check, so a failed read leaks none of them.
  if (rows != height) return false;

  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  // At 24 bits there is no colour table, so the pixels follow the two headers directly.
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + header.biSizeImage;
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  bool written = std::fwrite(&file, sizeof file, 1, out) == 1 &&
                 std::fwrite(&header, sizeof header, 1, out) == 1 &&
                 std::fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
  // fclose runs even after a failed write, so the file is always closed.
  return std::fclose(out) == 0 && written;
}

std::string DescribePath(const std::string& path) {
  char full[MAX_PATH] = {};
  ::GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
  std::string described = full;
  // Dropping "Z:" and turning backslashes around gives, for Z:\tmp\a.bmp, the form /tmp/a.bmp.
  if ((full[0] == 'Z' || full[0] == 'z') && full[1] == ':') {
    std::string unix(full + 2);
    for (char& c : unix) {
      if (c == '\\') c = '/';
    }
    described += " (" + unix + ")";
  }
  return described;
}

}  // namespace kr::test
