// Saves what the screen shows in a rectangle as a 24-bit BMP file.
#pragma once

#include <windows.h>

#include <string>

namespace kr::test {

bool SaveScreenArea(const RECT& area, const std::string& path);

// The file's full path, also in its Linux form when it lies on Wine's drive Z:.
std::string DescribePath(const std::string& path);

}  // namespace kr::test
