/*
 * Sends each piece of station output either as a JSON line or to the board, a choice fixed at
 * construction. In JSON mode the board is built without redraw and never called, and port lines
 * are dropped.
 */
#include "station/station_report.h"

#include "console/os.h"

namespace kr::station {

StationReport::StationReport(bool json, std::FILE* out, const std::vector<std::string>& ports)
    : json_(json), out_(out), board_(out, !json && console::CanRedrawLines(out), ports) {}

void StationReport::PortLine(size_t port, const std::string& text, bool notable) {
  if (!json_) board_.Set(port, text, notable);
}

void StationReport::Tell(const nlohmann::json& event, const std::string& text) {
  if (json_)
    WriteJson(event);
  else
    board_.Say(text);
}

void StationReport::Forward(const std::string& port, const protocol::WorkerMessage& message) {
  if (!json_) return;
  nlohmann::json event = protocol::ToJson(message);
  // The message's type becomes the event name and its "v" field is removed, so a forwarded line
  // reads like the station's own events with the port added.
  event["event"] = event["type"];
  event.erase("type");
  event.erase("v");
  event["port"] = port;
  WriteJson(event);
}

void StationReport::Draw() {
  if (!json_) board_.Draw();
}

void StationReport::WriteJson(const nlohmann::json& event) {
  // Invalid UTF-8 in a string is replaced instead of making dump throw.
  const std::string line =
      event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
}

}  // namespace kr::station
