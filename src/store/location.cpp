// Where a store is, and keeping its password out of every text the store produces.
#include <algorithm>
#include <cctype>

#include "store/connection.h"
#include "store/store.h"

namespace kr::store {
namespace {

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(const std::string& text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
        HexDigit(text[i + 2]) >= 0) {
      plain += char(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      plain += text[i];
    }
  }
  return plain;
}

// Where the password lies in a URL, as [begin, end) spans of the text: the one after
// "user:" and the value of any "password=" parameter. The userinfo is taken to end at the
// last '@', so a password holding an unescaped '@' or '/' is still covered.
std::vector<std::pair<size_t, size_t>> PasswordSpans(const std::string& url) {
  std::vector<std::pair<size_t, size_t>> spans;
  const size_t start = url.find("://") + 3;
  const size_t at = url.rfind('@');
  size_t queryFrom = start;
  if (at != std::string::npos && at >= start) {
    const size_t colon = url.find(':', start);
    if (colon < at) spans.emplace_back(colon + 1, at);
    queryFrom = at + 1;
  }
  const size_t question = url.find('?', queryFrom);
  if (question == std::string::npos) return spans;
  size_t pair = question + 1;
  while (pair <= url.size()) {
    size_t end = url.find('&', pair);
    if (end == std::string::npos) end = url.size();
    const size_t equals = url.find('=', pair);
    if (equals < end) {
      std::string key = PercentDecoded(url.substr(pair, equals - pair));
      std::transform(key.begin(), key.end(), key.begin(),
                     [](unsigned char c) { return char(std::tolower(c)); });
      if (key == "password") spans.emplace_back(equals + 1, end);
    }
    pair = end + 1;
  }
  return spans;
}

void ReplaceAll(std::string& text, const std::string& secret, const std::string& with) {
  if (secret.empty()) return;
  for (size_t at = text.find(secret); at != std::string::npos;
       at = text.find(secret, at + with.size()))
    text.replace(at, secret.size(), with);
}

}  // namespace

std::string RedactLocation(const std::string& location) {
  if (!detail::IsPostgresLocation(location)) return location;
  std::string redacted = location;
  auto spans = PasswordSpans(location);
  // From the back, so the earlier spans keep their places.
  std::sort(spans.rbegin(), spans.rend());
  for (const auto& [begin, end] : spans) redacted.replace(begin, end - begin, "***");
  return redacted;
}

namespace detail {

bool IsPostgresLocation(const std::string& location) {
  return StartsWith(location, "postgresql://") || StartsWith(location, "postgres://");
}

std::string ScrubSecrets(const std::string& text, const std::string& location) {
  std::string scrubbed = text;
  if (!IsPostgresLocation(location)) return scrubbed;
  ReplaceAll(scrubbed, location, RedactLocation(location));
  for (const auto& [begin, end] : PasswordSpans(location)) {
    const std::string raw = location.substr(begin, end - begin);
    ReplaceAll(scrubbed, raw, "***");
    ReplaceAll(scrubbed, PercentDecoded(raw), "***");
  }
  return scrubbed;
}

}  // namespace detail
}  // namespace kr::store
