#include "platform/dialog_host.h"
#include "protocol/upload.h"

namespace kr {
namespace {

constexpr int kSecondChanges = 6;
constexpr int kFirstLastSeen = 3;  // so the first look counts as a change unless it reads 3
constexpr unsigned kLookIntervalMs = 20;

}  // namespace

// The device programs its flash for between four and six seconds after the verdict; the
// window is kept alive at every look at the clock.
void ProgrammingWait(platform::Clock& clock) {
  int changes = 0;
  int lastSeen = kFirstLastSeen;
  for (;;) {
    platform::Dialog().KeepAlive();
    int second = clock.UtcSecond();
    if (second != lastSeen) {
      ++changes;
      lastSeen = second;
      if (changes == kSecondChanges) return;
    }
    clock.SleepMs(kLookIntervalMs);
  }
}

}  // namespace kr
