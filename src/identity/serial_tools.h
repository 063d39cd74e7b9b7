// Serial-number tools.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kr {

// The serial number after the one a field holds: its decimal text plus one, wrapping from
// 4294967295 to 0. None when the text is not a serial number.
std::optional<uint32_t> NextSerialNumber(const std::string& text);

}  // namespace kr
