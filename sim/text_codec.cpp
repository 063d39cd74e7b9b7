/*
 * Converts command-line text into escaped strings, hex byte lists and bounded decimals; the first
 * two share hexValue, and each reports bad input by returning false.
 */
#include "text_codec.h"

namespace krsim {
namespace {

// Gives 0-15 for one hex digit of either case, and -1 for anything else.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool unescape(const std::string& text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      *out += text[i];
      continue;
    }
    // A backslash as the last character is a cut escape.
    if (++i == text.size()) return false;
    switch (text[i]) {
      case 'r':
        *out += '\r';
        break;
      case 'n':
        *out += '\n';
        break;
      case 't':
        *out += '\t';
        break;
      case '0':
        *out += '\0';
        break;
      case '\\':
        *out += '\\';
        break;
      case 'x': {
        // Both digits must exist and be hex: "\x41" gives 0x41, while "\x4" fails.
        const int high = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0) return false;
        *out += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

bool parseHex(const std::string& text, std::vector<uint8_t>* out) {
  out->clear();
  int high = -1;
  for (char c : text) {
    // Separators are skipped only between pairs, so "a:b" fails at the colon.
    if (high < 0 && (c == ' ' || c == ':' || c == '-')) continue;
    const int value = hexValue(c);
    if (value < 0) return false;
    if (high < 0) {
      high = value;
    } else {
      out->push_back(static_cast<uint8_t>(high * 16 + value));
      high = -1;
    }
  }
  // An odd count of digits leaves `high` set, which fails.
  return high < 0;
}

bool parseUnsigned(const std::string& text, uint64_t max, uint64_t* out) {
  if (text.empty() || text.size() > 20) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Stops before value*10+digit could pass `max`: with max 255, "255" passes (25 <= 250/10) and
    // "256" fails (25 > 249/10).
    if (value > (max - digit) / 10) return false;
    value = value * 10 + digit;
  }
  *out = value;
  return true;
}

}  // namespace krsim
