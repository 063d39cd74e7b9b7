// What the station tells: one JSON object per line for a factory's own software (--json), or
// the board for a person. Every line goes out flushed, also into a pipe or a file.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "station/station_board.h"
#include "station/worker_protocol.h"

namespace kr::station {

class StationReport {
 public:
  StationReport(bool json, std::FILE* out, const std::vector<std::string>& ports);

  bool Json() const { return json_; }
  // The port's line on the board now reads `text`; `notable` also prints it where lines
  // cannot be redrawn. (Software gets the worker's messages instead.)
  void PortLine(size_t port, const std::string& text, bool notable);
  // An event of the station's own: the object for software, `text` for a person.
  void Tell(const nlohmann::json& event, const std::string& text);
  // A worker's message for software: its object, named as an event, with the port's name.
  void Forward(const std::string& port, const protocol::WorkerMessage& message);
  // Redraws the board if anything changed.
  void Draw();

 private:
  void WriteJson(const nlohmann::json& event);

  bool json_;
  std::FILE* out_;
  StationBoard board_;
};

}  // namespace kr::station
