/*
 * Looks a path up in the embedded file table by a linear scan, with "/" mapped to the page. It
 * also picks a Content-Type from the path's ending.
 */
#include "dashboard/web_files.h"

namespace kr::dashboard {
namespace {

bool EndsWith(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

}  // namespace

const WebFile* FindWebFile(std::string_view path) {
  if (path == "/") path = "/index.html";
  for (std::size_t i = 0; i < kWebFileCount; ++i) {
    if (path == kWebFiles[i].path) return &kWebFiles[i];
  }
  return nullptr;
}

const char* ContentTypeOf(std::string_view path) {
  if (EndsWith(path, ".js")) return "text/javascript; charset=utf-8";
  if (EndsWith(path, ".css")) return "text/css; charset=utf-8";
  if (EndsWith(path, ".svg")) return "image/svg+xml";
  if (EndsWith(path, ".png")) return "image/png";
  // Any ending not listed, a path with no extension included, is served as HTML.
  return "text/html; charset=utf-8";
}

}  // namespace kr::dashboard
