// Where the command line's events go: one JSON object per line for a factory's own software,
// or lines for a person, with a progress line redrawn in place on a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "protocol/transfer_progress.h"

namespace kr::cli {

enum class OutputFormat { kText, kJson };

class Reporter {
 public:
  Reporter(OutputFormat format, std::FILE* out, std::FILE* errors, bool terminal);

  // An event: an object whose "event" member names it.
  void Emit(const nlohmann::json& event);
  // How far a transfer has got. Rate and time left are worked out here; events are thinned
  // out to one per percent or a quarter second, the last one always kept.
  void Progress(const TransferProgress& progress);

  OutputFormat Format() const { return format_; }

  // Sees every event before it is written (the station's worker keeps what it needs).
  std::function<void(const nlohmann::json& event)> onEvent;

 private:
  void WriteJson(const nlohmann::json& event);
  void WriteText(const nlohmann::json& event);
  void EndProgressLine();

  OutputFormat format_;
  std::FILE* out_;
  std::FILE* errors_;
  bool terminal_;

  // The transfer under way.
  bool transferActive_ = false;
  TransferKind transferKind_ = TransferKind::kUpload;
  int64_t lastDone_ = 0;
  int lastPercent_ = -1;
  std::chrono::steady_clock::time_point transferStart_{};
  std::chrono::steady_clock::time_point lastShown_{};
  bool progressLineOpen_ = false;
};

// The text of a JSON value as written, with bytes that are not UTF-8 replaced rather than
// refused (device names may hold any byte).
std::string JsonText(const nlohmann::json& value);

}  // namespace kr::cli
