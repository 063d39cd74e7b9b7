// Lines out of bytes that arrive in pieces, for both ends of the station's pipes.
#pragma once

#include <string>

namespace kr::station {

// Takes the first whole line out of `pending` (without its line end, CR LF or LF); false
// when `pending` holds no whole line yet.
bool TakeLine(std::string& pending, std::string& line);

}  // namespace kr::station
