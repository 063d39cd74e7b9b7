/*
 * Thin Win32 wrappers that read a window's text, class and style, and turn wide text into UTF-8.
 */
#include "window_query.h"

namespace kr::test {

std::wstring WindowText(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  std::wstring text(size_t(length) + 1, L'\0');
  text.resize(size_t(::GetWindowTextW(window, text.data(), length + 1)));
  return text;
}

std::wstring ClassName(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, int(std::size(name)));
  return name;
}

LONG Style(HWND window) {
  return ::GetWindowLongW(window, GWL_STYLE);
}

std::string Utf8(const std::wstring& text) {
  std::string out(
      size_t(::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr)),
      '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), int(out.size()), nullptr,
                        nullptr);
  // With -1 as the length, both calls count the terminating null; this drops it.
  out.pop_back();
  return out;
}

}  // namespace kr::test
