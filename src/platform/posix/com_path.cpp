/*
 * Maps a COM number to a device file: a folder from KR_COM_DIR when set and nonempty, otherwise
 * three blocks of 32 numbers.
 */
#include "platform/posix/com_path.h"

#include <cstdlib>

namespace kr::platform {
namespace {

struct DeviceRange {
  int firstCom;
  const char* prefix;
};

constexpr DeviceRange kRanges[] = {{1, "/dev/ttyS"}, {33, "/dev/ttyUSB"}, {65, "/dev/ttyACM"}};
constexpr int kRangeLength = 32;

}  // namespace

std::string ComDevicePath(int comNumber) {
  if (const char* folder = std::getenv("KR_COM_DIR"); folder && *folder)
    return std::string(folder) + "/COM" + std::to_string(comNumber);
  for (const DeviceRange& range : kRanges) {
    int offset = comNumber - range.firstCom;
    // COM40 gives offset 7 in the second range, so /dev/ttyUSB7; COM0 and COM97 match no range and
    // give empty.
    if (offset >= 0 && offset < kRangeLength) return range.prefix + std::to_string(offset);
  }
  return {};
}

}  // namespace kr::platform
