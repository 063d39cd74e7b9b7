// Small text conversions for command-line values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace krsim {

// Expands C-style escapes: \r \n \t \0 \\ and \xHH. False on an unknown or cut escape.
bool unescape(const std::string& text, std::string* out);

// Hex digits, two per byte; spaces, colons and dashes between pairs are ignored.
bool parseHex(const std::string& text, std::vector<uint8_t>* out);

// A decimal number of at most `max`.
bool parseUnsigned(const std::string& text, uint64_t max, uint64_t* out);

}  // namespace krsim
