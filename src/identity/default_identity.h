#pragma once

#include <array>
#include <string>

namespace kr {

inline constexpr char kDefaultFileName[] = "DefaultSN.Dat";

inline constexpr int kServiceFieldCount = 7;

// The seven values of a "DefaultSN.Dat" text, in field order. The scan never reads past the
// text; a value whose ':' or closing ';' is missing is empty, and so are all after it.
using DefaultIdentityValues = std::array<std::string, kServiceFieldCount>;
DefaultIdentityValues ParseDefaultIdentity(const std::string& text);

// Reads "DefaultSN.Dat" from the working directory into `values`.
enum class DefaultFileRead { kRead, kCannotOpen, kNoMemory };
DefaultFileRead ReadDefaultIdentity(DefaultIdentityValues& values);

}  // namespace kr
