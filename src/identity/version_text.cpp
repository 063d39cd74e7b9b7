#include "identity/version_text.h"

#include "identity/parse_decimal.h"
#include "protocol/packed_version.h"

namespace kr {

VersionParse ParseVersionText(const std::string& text) {
  const size_t length = text.size();
  auto at = [&](size_t i) { return i < length ? text[i] : '\0'; };
  VersionParse result;

  // The forms, tested in this order: ".m", "M.m", "MM.m", and a lone "M" meaning "M.0".
  uint32_t major = 0;
  bool majorParsed = true;
  size_t minorAt = length;  // no minor character
  char loneMinor = '\0';
  if (at(0) == '.') {
    minorAt = 1;
  } else if (at(1) == '.') {
    majorParsed = ParseDecimal(text.data(), 1, major);
    minorAt = 2;
  } else if (at(2) == '.') {
    majorParsed = ParseDecimal(text.data(), 2, major);
    minorAt = 3;
  } else if (length == 1) {
    majorParsed = ParseDecimal(text.data(), 1, major);
    loneMinor = '0';
  } else {
    majorParsed = false;
  }
  if (!majorParsed || major > kHighestMajorVersion) {
    result.error = VersionTextError::kMajor;
    return result;
  }

  const char minorCharacter = loneMinor ? loneMinor : at(minorAt);
  uint32_t minor = 0;
  if (minorCharacter == '\0' || !ParseDecimal(&minorCharacter, 1, minor)) {
    result.error = VersionTextError::kMinorDigit;
    return result;
  }
  if (minor > kHighestMinorVersion) {
    result.error = VersionTextError::kMinorRange;
    return result;
  }
  result.packed = uint8_t(major * 8 + minor);  // characters after the minor digit are ignored
  return result;
}

}  // namespace kr
