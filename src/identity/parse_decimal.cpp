/*
 * Parses a counted run of digits, summing in 64 bits so that ten digits cannot overflow before the
 * range test.
 */
#include "identity/parse_decimal.h"

namespace kr {
namespace {

constexpr size_t kMostDigits = 10;  // 4294967295 has ten

}  // namespace

bool ParseDecimal(const char* text, size_t count, uint32_t& value) {
  if (count == 0 || count > kMostDigits) return false;
  uint64_t sum = 0;
  for (size_t i = 0; i < count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    sum = sum * 10 + uint64_t(c - '0');
  }
  // Ten nines sum to 9999999999, which fits in 64 bits and is refused here.
  if (sum > UINT32_MAX) return false;
  value = uint32_t(sum);
  return true;
}

}  // namespace kr
