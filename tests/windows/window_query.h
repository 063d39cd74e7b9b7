// Small questions asked of any window.
#pragma once

#include <windows.h>

#include <string>

namespace kr::test {

std::wstring WindowText(HWND window);
std::wstring ClassName(HWND window);
LONG Style(HWND window);
// A window text as UTF-8, for messages and comparisons.
std::string Utf8(const std::wstring& text);

}  // namespace kr::test
