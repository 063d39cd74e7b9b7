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

}  // namespace kr::test
