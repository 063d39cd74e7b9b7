/*
 * Cuts the first LF-ended line off the buffer, drops a trailing CR, and keeps the remainder for
 * later pieces.
 */
#include "station/take_line.h"

namespace kr::station {

bool TakeLine(std::string& pending, std::string& line) {
  const size_t end = pending.find('\n');
  if (end == std::string::npos) return false;
  line = pending.substr(0, end);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  pending.erase(0, end + 1);
  return true;
}

}  // namespace kr::station
