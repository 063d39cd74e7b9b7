// The packed version byte (major in bits 7-3, minor in bits 2-0) as typed and shown.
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
std::string FormatVersionText(uint8_t packed);

}  // namespace kr
