/*
 * Reads "DefaultSN.Dat" whole into memory and splits it into seven values. Each value is the text
 * after a ':', with leading spaces skipped, up to the next ';'.
 */
#include "identity/default_identity.h"

#include <memory>
#include <new>

#include "platform/byte_file.h"

namespace kr {

DefaultIdentityValues ParseDefaultIdentity(const std::string& text) {
  DefaultIdentityValues values;
  size_t from = 0;
  for (std::string& value : values) {
    const size_t colon = text.find(':', from);
    if (colon == std::string::npos) break;
    size_t start = colon + 1;
    while (start < text.size() && text[start] == ' ') ++start;
    const size_t end = text.find(';', start);
    if (end == std::string::npos) break;
    value = text.substr(start, end - start);
    // For "A: x;B:y;" the first value is "x" (colon at 1, start 3, end 4). The search then resumes
    // at 3, finds the colon at 6 and gives "y".
    from = start;  // the next value's ':' is the first one at or after this value
  }
  return values;
}

DefaultFileRead ReadDefaultIdentity(DefaultIdentityValues& values) {
  platform::ByteFile file(kDefaultFileName);
  const int64_t size = file.IsOpen() ? file.Length() : -1;
  if (size < 0) return DefaultFileRead::kCannotOpen;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size_t(size) + 1]);
  if (!buffer) return DefaultFileRead::kNoMemory;
  // Only the bytes Read returns are parsed, so a short read gives a shorter text.
  const size_t got = file.Read(buffer.get(), size);
  file.Close();
  values = ParseDefaultIdentity(std::string(reinterpret_cast<const char*>(buffer.get()), got));
  return DefaultFileRead::kRead;
}

}  // namespace kr
