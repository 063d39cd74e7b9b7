#include "station/station_board.h"

namespace kr::station {
namespace {

constexpr int kLineWidth = 96;

}  // namespace

StationBoard::StationBoard(std::FILE* out, bool redraw, const std::vector<std::string>& ports)
    : out_(out), redraw_(redraw), ports_(ports), lines_(ports.size()) {}

void StationBoard::Set(size_t port, const std::string& text, bool notable) {
  if (lines_[port] == text) return;
  lines_[port] = text;
  changed_ = true;
  if (!redraw_ && notable) {
    std::fprintf(out_, "%-8s %s\n", ports_[port].c_str(), text.c_str());
    std::fflush(out_);
  }
}

void StationBoard::Say(const std::string& text) {
  if (redraw_ && drawn_) std::fprintf(out_, "\x1b[%zuA\x1b[J", lines_.size());
  std::fprintf(out_, "%s\n", text.c_str());
  // Flushed at once, also into a pipe or a file: a line such as a settled number must
  // survive a kill right after it.
  std::fflush(out_);
  drawn_ = false;
  changed_ = true;
  Draw();
}

void StationBoard::Draw() {
  if (!redraw_ || !changed_) return;
  if (drawn_) std::fprintf(out_, "\x1b[%zuA", lines_.size());
  for (size_t i = 0; i < lines_.size(); ++i)
    std::fprintf(out_, "\r%-8s %-*.*s\x1b[K\n", ports_[i].c_str(), kLineWidth, kLineWidth,
                 lines_[i].c_str());
  std::fflush(out_);
  drawn_ = true;
  changed_ = false;
}

}  // namespace kr::station
