/*
 * Writes events either as one JSON line each or as readable text. Progress is first throttled
 * through a ProgressMeter, and plain text output is thinned further to tenths. In text mode any
 * other event ends the transfer: the meter is reset and an open progress line is closed, so the
 * text does not land on it. A failed result goes to the error stream.
 */
#include "cli/reporter.h"

#include <cinttypes>

#include "identity/record_fields.h"

namespace kr::cli {
namespace {

// Without a terminal a transfer is reported at every tenth.
constexpr int kPlainProgressStep = 10;
// This is the width of the label column in the identity listing.
constexpr int kLabelWidth = 18;

std::string Text(const nlohmann::json& event, const char* key) {
  const auto found = event.find(key);
  if (found == event.end() || found->is_null()) return std::string();
  // Non-string values are written as their JSON text, so serial 42 prints as "42". A missing or
  // null key gives empty text.
  return found->is_string() ? found->get<std::string>() : JsonText(*found);
}

// "serial number" -> "Serial number".
std::string Label(const char* name) {
  std::string label = name;
  // Only an ASCII lowercase first letter is raised.
  if (!label.empty() && label[0] >= 'a' && label[0] <= 'z') label[0] = char(label[0] - 'a' + 'A');
  return label;
}

}  // namespace

std::string JsonText(const nlohmann::json& value) {
  // An indent of -1 writes the value on a single line, which keeps one event per line.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Reporter::Reporter(OutputFormat format, std::FILE* out, std::FILE* errors, bool terminal)
    : format_(format), out_(out), errors_(errors), terminal_(terminal) {}

void Reporter::Emit(const nlohmann::json& event) {
  if (format_ == OutputFormat::kJson)
    WriteJson(event);
  else
    WriteText(event);
}

void Reporter::Progress(console::Transfer transfer, int64_t bytes, int64_t total) {
  const std::optional<console::ProgressFigures> figures = meter_.Update(transfer, bytes, total);
  if (!figures) return;
  if (format_ == OutputFormat::kJson) {
    WriteJson({{"event", "progress"},
               {"transfer", console::TransferName(figures->transfer)},
               {"bytes", figures->bytes},
               {"total", figures->total},
               {"percent", figures->percent},
               {"rate", figures->rate},
               {"eta", figures->eta}});
    return;
  }
  const int tenth = figures->percent / kPlainProgressStep;
  // Off a terminal, a line is written only when the percent enters a new tenth: after 37%, 39% is
  // dropped because both fall in tenth 3. A complete transfer is always written.
  if (!terminal_ && !figures->Complete() && tenth == lastPlainTenth_) return;
  // This resets to -1 after completion, so the next transfer's first figures print even at 0%.
  lastPlainTenth_ = figures->Complete() ? -1 : tenth;
  WriteProgress(*figures);
}

void Reporter::WriteJson(const nlohmann::json& event) {
  const std::string line = JsonText(event) + "\n";
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
}

void Reporter::WriteProgress(const console::ProgressFigures& figures) {
  char line[160];
  std::snprintf(line, sizeof line,
                "%s %" PRId64 "/%" PRId64 " bytes %3d%%  %.1f KiB/s  %" PRId64 " s left",
                console::TransferName(figures.transfer), figures.bytes, figures.total,
                figures.percent, double(figures.rate) / 1024.0, figures.eta);
  if (terminal_) {
    // The \r returns to the start of the line, and the padding to 72 columns blanks what is left
    // of a longer earlier line.
    std::fprintf(out_, "\r%-72s", line);
    progressLineOpen_ = true;
    if (figures.Complete()) EndProgressLine();
  } else {
    std::fprintf(out_, "%s\n", line);
  }
  std::fflush(out_);
}

void Reporter::EndProgressLine() {
  // Nothing is written unless a line is open, so no empty line appears.
  if (!progressLineOpen_) return;
  std::fputc('\n', out_);
  progressLineOpen_ = false;
}

void Reporter::WriteText(const nlohmann::json& event) {
  // Any other event means the transfer is over, complete or not.
  meter_.End();
  lastPlainTenth_ = -1;
  EndProgressLine();
  const std::string kind = Text(event, "event");
  if (kind == "status" || kind == "note") {
    std::fprintf(out_, "%s\n", Text(event, "text").c_str());
  } else if (kind == "port") {
    std::fprintf(out_, "%s\n", Text(event, "port").c_str());
  } else if (kind == "identity") {
    for (const RecordFieldInfo& info : kRecordFields)
      std::fprintf(out_, "%-*s%s\n", kLabelWidth, Label(info.name).c_str(),
                   Text(event, info.jsonKey).c_str());
    std::fprintf(out_, "%-*s%s\n", kLabelWidth, "DB version", Text(event, "db").c_str());
  } else if (kind == "result") {
    // A result without an exit member counts as success.
    const int code = event.value("exit", 0);
    if (code == 0)
      std::fprintf(out_, "%s: done\n", Text(event, "command").c_str());
    else
      std::fprintf(errors_, "kr-upgrade: %s failed: %s (exit status %d)\n",
                   Text(event, "command").c_str(), Text(event, "reason").c_str(), code);
  }
  std::fflush(out_);
}

}  // namespace kr::cli
