#pragma once

#include <array>
#include <string>

namespace kr {

inline constexpr int kServiceFieldCount = 7;

// The seven values of a "DefaultSN.Dat" text, in field order. The scan never reads past the
// text; a value whose ':' or closing ';' is missing is empty, and so are all after it.
std::array<std::string, kServiceFieldCount> ParseDefaultIdentity(const std::string& text);

// Click on "Set Default SN".
void OnSetDefaultSn();

}  // namespace kr
