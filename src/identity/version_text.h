// The packed version byte as the operator types it: major part, point, minor digit.
#pragma once

#include <cstdint>
#include <string>

namespace kr {

enum class VersionTextError { kNone, kMajor, kMinorDigit, kMinorRange };

struct VersionParse {
  VersionTextError error = VersionTextError::kNone;
  uint8_t packed = 0;
};

VersionParse ParseVersionText(const std::string& text);

}  // namespace kr
