// Reads the message box of a windowed run as a user sees it, under
// Windows or Wine: waits for the top-level window captioned "Error",
// prints its caption and the texts of its controls, one line each, and
// keeps a picture of it as a BMP file. It leaves the box up: the test
// dismisses it with a key.
//   box_reader PICTURE.bmp
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/windows/windows_runs.h"

namespace {

constexpr char kCaption[] = "Error";
constexpr int kWaitSteps = 200;
constexpr DWORD kWaitStepMs = 50;

BOOL CALLBACK PrintControl(HWND control, LPARAM) {
  char text[256] = "";
  char kind[64] = "";
  GetWindowTextA(control, text, sizeof text);
  GetClassNameA(control, kind, sizeof kind);
  printf("control %s: %s\n", kind, text);
  return TRUE;
}

// The window's pixels as the screen shows them, 24 bits a pixel.
bool KeepPicture(HWND box, const char* path) {
  RECT area;
  if (!GetWindowRect(box, &area)) return false;
  const int width = area.right - area.left, height = area.bottom - area.top;
  HDC screen = GetDC(nullptr);
  HDC copy = CreateCompatibleDC(screen);
  HBITMAP picture = CreateCompatibleBitmap(screen, width, height);
  SelectObject(copy, picture);
  BitBlt(copy, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  const DWORD rowBytes = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
  std::string pixels(rowBytes * static_cast<DWORD>(height), '\0');
  GetDIBits(copy, picture, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&header),
            DIB_RGB_COLORS);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
  bytes.append(reinterpret_cast<const char*>(&header), sizeof header);
  bytes += pixels;
  WriteWholeFile(path, bytes);
  DeleteObject(picture);
  DeleteDC(copy);
  ReleaseDC(nullptr, screen);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  HWND box = nullptr;
  for (int step = 0; step < kWaitSteps && box == nullptr; ++step) {
    box = FindWindowA(nullptr, kCaption);
    if (box == nullptr) Sleep(kWaitStepMs);
  }
  if (box == nullptr) {
    printf("no window captioned %s\n", kCaption);
    return 1;
  }
  Sleep(300);  // drawn before the picture is taken
  char caption[64] = "";
  GetWindowTextA(box, caption, sizeof caption);
  printf("caption: %s\n", caption);
  EnumChildWindows(box, PrintControl, 0);
  if (!KeepPicture(box, argv[1])) printf("no picture\n");
  fflush(stdout);
  return 0;
}
