#pragma once

#include <cstddef>
#include <cstdint>

namespace kr {

// Parses the first `count` characters of `text` as an unsigned decimal number. Fails on an
// empty count, any non-digit, more than ten digits or a value above 4294967295; `value` is
// then left as it was.
bool ParseDecimal(const char* text, size_t count, uint32_t& value);

}  // namespace kr
