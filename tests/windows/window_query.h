// Small questions asked of any window.
#pragma once

#include <windows.h>

#include <string>

namespace kr::test {

std::wstring WindowText(HWND window);
std::wstring ClassName(HWND window);
LONG Style(HWND window);

}  // namespace kr::test
