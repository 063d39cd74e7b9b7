/*
 * Parses a field's decimal serial text and gives the number one above it, or none when unparsable.
 */
#include "identity/serial_tools.h"

#include "identity/parse_decimal.h"

namespace kr {

std::optional<uint32_t> NextSerialNumber(const std::string& text) {
  uint32_t serial = 0;
  if (!ParseDecimal(text.data(), text.size(), serial)) return std::nullopt;
  return uint32_t(serial + 1);  // wraps to 0
}

}  // namespace kr
