#include "cli/reporter.h"

#include <cinttypes>

namespace kr::cli {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kProgressInterval = std::chrono::milliseconds(250);
// Without a terminal a transfer is reported at every tenth.
constexpr int kPlainProgressStep = 10;

const char* TransferName(TransferKind kind) {
  return kind == TransferKind::kUpload ? "upload" : "dump";
}

std::string Text(const nlohmann::json& event, const char* key) {
  const auto found = event.find(key);
  if (found == event.end() || found->is_null()) return std::string();
  return found->is_string() ? found->get<std::string>() : JsonText(*found);
}

}  // namespace

std::string JsonText(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Reporter::Reporter(OutputFormat format, std::FILE* out, std::FILE* errors, bool terminal)
    : format_(format), out_(out), errors_(errors), terminal_(terminal) {}

void Reporter::Emit(const nlohmann::json& event) {
  if (onEvent) onEvent(event);
  if (format_ == OutputFormat::kJson)
    WriteJson(event);
  else
    WriteText(event);
}

void Reporter::Progress(const TransferProgress& progress) {
  const Clock::time_point now = Clock::now();
  if (!transferActive_ || progress.kind != transferKind_ || progress.done < lastDone_) {
    transferActive_ = true;
    transferKind_ = progress.kind;
    transferStart_ = now;
    lastShown_ = Clock::time_point{};
    lastPercent_ = -1;
  }
  lastDone_ = progress.done;
  const bool complete = progress.done >= progress.total;
  const int percent = progress.total > 0 ? int(progress.done * 100 / progress.total) : 100;
  const bool due = percent != lastPercent_ || now - lastShown_ >= kProgressInterval;
  if (!complete && !due) return;
  if (format_ == OutputFormat::kText && !terminal_ && !complete &&
      percent / kPlainProgressStep == lastPercent_ / kPlainProgressStep) {
    return;
  }
  lastPercent_ = percent;
  lastShown_ = now;

  const double seconds = std::chrono::duration<double>(now - transferStart_).count();
  const double rate = seconds > 0 ? double(progress.done) / seconds : 0.0;
  const double left = rate > 0 ? double(progress.total - progress.done) / rate : 0.0;
  Emit({{"event", "progress"},
        {"transfer", TransferName(progress.kind)},
        {"bytes", progress.done},
        {"total", progress.total},
        {"percent", percent},
        {"rate", int64_t(rate)},
        {"eta", int64_t(left + 0.5)}});
  if (complete) transferActive_ = false;
}

void Reporter::WriteJson(const nlohmann::json& event) {
  const std::string line = JsonText(event) + "\n";
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
}

void Reporter::EndProgressLine() {
  if (!progressLineOpen_) return;
  std::fputc('\n', out_);
  progressLineOpen_ = false;
}

void Reporter::WriteText(const nlohmann::json& event) {
  const std::string kind = Text(event, "event");
  if (kind == "progress") {
    const int64_t bytes = event["bytes"].get<int64_t>();
    const int64_t total = event["total"].get<int64_t>();
    char line[160];
    std::snprintf(line, sizeof line,
                  "%s %" PRId64 "/%" PRId64 " bytes %3d%%  %.1f KiB/s  %" PRId64 " s left",
                  Text(event, "transfer").c_str(), bytes, total, event["percent"].get<int>(),
                  double(event["rate"].get<int64_t>()) / 1024.0, event["eta"].get<int64_t>());
    if (terminal_) {
      std::fprintf(out_, "\r%-72s", line);
      progressLineOpen_ = true;
      if (bytes >= total) EndProgressLine();
    } else {
      std::fprintf(out_, "%s\n", line);
    }
    std::fflush(out_);
    return;
  }
  // Status texts stand in for progress while a transfer runs: the bar says it better. Any
  // other event (a message, the result) means the transfer is over, complete or not.
  if (kind == "status" && transferActive_) return;
  transferActive_ = false;
  EndProgressLine();
  if (kind == "status") {
    std::fprintf(out_, "%s\n", Text(event, "text").c_str());
  } else if (kind == "message") {
    const bool error = event.value("exit", 0) != 0;
    const std::string caption = event.contains("caption") && event["caption"].is_string()
                                    ? Text(event, "caption")
                                    : std::string("Message");
    std::fprintf(error ? errors_ : out_, "%s: %s\n", caption.c_str(), Text(event, "text").c_str());
  } else if (kind == "port") {
    std::fprintf(out_, "%s\n", Text(event, "port").c_str());
  } else if (kind == "identity") {
    std::fprintf(out_,
                 "FW version        %s\nHW version        %s\nSerial number     %s\n"
                 "Country code      %s\nDate code         %s\nDistributor       %s\n"
                 "Model             %s\nDB version        %s\n",
                 Text(event, "fw").c_str(), Text(event, "hw").c_str(),
                 Text(event, "serial").c_str(), Text(event, "country").c_str(),
                 Text(event, "date").c_str(), Text(event, "distributor").c_str(),
                 Text(event, "model").c_str(), Text(event, "db").c_str());
  } else if (kind == "test-log") {
    std::fprintf(out_, "Test log:\n%s\n", Text(event, "text").c_str());
  } else if (kind == "result") {
    const int code = event.value("exit", 0);
    if (code == 0)
      std::fprintf(out_, "%s: done\n", Text(event, "command").c_str());
    else
      std::fprintf(errors_, "kr-upgrade: %s failed: %s (exit status %d)\n",
                   Text(event, "command").c_str(), Text(event, "reason").c_str(), code);
  } else if (kind == "note") {
    std::fprintf(out_, "%s\n", Text(event, "text").c_str());
  }
  std::fflush(out_);
}

}  // namespace kr::cli
