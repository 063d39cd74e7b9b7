// Where the command line's events go: one JSON object per line for a factory's own software,
// or lines for a person, with a progress line redrawn in place on a terminal.
#pragma once

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "console/progress_meter.h"

namespace kr::cli {

enum class OutputFormat { kText, kJson };

class Reporter {
 public:
  Reporter(OutputFormat format, std::FILE* out, std::FILE* errors, bool terminal);

  // An event: an object whose "event" member names it.
  void Emit(const nlohmann::json& event);
  // How far a transfer has got; thinned out to one event per percent or a quarter second,
  // the last one always kept (and to every tenth on plain text output).
  void Progress(console::Transfer transfer, int64_t bytes, int64_t total);

  OutputFormat Format() const { return format_; }

 private:
  void WriteJson(const nlohmann::json& event);
  void WriteText(const nlohmann::json& event);
  void WriteProgress(const console::ProgressFigures& figures);
  void EndProgressLine();

  OutputFormat format_;
  std::FILE* out_;
  std::FILE* errors_;
  bool terminal_;
  console::ProgressMeter meter_;
  int lastPlainTenth_ = -1;
  bool progressLineOpen_ = false;
};

// The text of a JSON value as written, with bytes that are not UTF-8 replaced rather than
// refused (device names may hold any byte).
std::string JsonText(const nlohmann::json& value);

}  // namespace kr::cli
