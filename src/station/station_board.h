// What the station shows a person: one line per port, redrawn in place on a terminal, or a
// line for each thing that happens otherwise.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace kr::station {

class StationBoard {
 public:
  StationBoard(std::FILE* out, bool redraw, const std::vector<std::string>& ports);

  // The port's line now reads `text`; `notable` also prints it where lines cannot be redrawn.
  void Set(size_t port, const std::string& text, bool notable);
  // A line of its own above the board (a settled number, the summary).
  void Say(const std::string& text);
  // Redraws the board if anything changed.
  void Draw();

 private:
  std::FILE* out_;
  bool redraw_;
  std::vector<std::string> ports_;
  std::vector<std::string> lines_;
  bool drawn_ = false;
  bool changed_ = true;
};

}  // namespace kr::station
