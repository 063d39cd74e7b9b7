// The page and its script and style sheet, built into the program (cmake/embed_files.cmake
// writes the table from src/dashboard/web/), so the dashboard reads no file at run time.
#pragma once

#include <cstddef>
#include <string_view>

namespace kr::dashboard {

struct WebFile {
  const char* path;  // "/index.html", "/app.js", ...
  const unsigned char* bytes;
  std::size_t size;
};

extern const WebFile kWebFiles[];
extern const std::size_t kWebFileCount;

// The file served at `path` ("/" is the page), or nullptr.
const WebFile* FindWebFile(std::string_view path);

// The Content-Type of a served file, by its name's ending.
const char* ContentTypeOf(std::string_view path);

}  // namespace kr::dashboard
