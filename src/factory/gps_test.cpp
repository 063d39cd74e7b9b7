#include "factory/gps_test.h"

#include "protocol/events.h"
#include "protocol/io_buffer.h"
#include "protocol/link_lost.h"
#include "protocol/list_port.h"
#include "serial/port.h"

namespace kr {
namespace {

constexpr int kReadCount = 32;
constexpr int kReadSize = 128;

// Appends what one read returned, up to a zero byte among it, and tells whether a '$' in it
// does not start a line. A '$' in the read's first byte cannot be judged and is accepted.
bool TakeRead(const uint8_t* bytes, int count, std::string& text) {
  int textEnd = 0;
  while (textEnd < count && bytes[textEnd] != 0) ++textEnd;
  text.append(reinterpret_cast<const char*>(bytes), size_t(textEnd));
  for (int i = 1; i < count; ++i)
    if (bytes[i] == '$' && bytes[i - 1] != '\n') return true;
  return false;
}

void Tell(EventKind kind) {
  Event event{kind};
  event.test = FactoryTest::kGps;
  Notify(event);
}

}  // namespace

GpsTextRun RunGpsTextTest(int comNumber) {
  GpsTextRun run;
  Tell(EventKind::kTestPreparing);
  if (!OpenListPort(comNumber)) return run;
  run.opened = true;
  Tell(EventKind::kTestStarted);
  for (int pass = 0; pass < kReadCount && !run.lost; ++pass) {
    const int count = ReadPort(IoBuffer, kReadSize);
    if (count > 0 && TakeRead(IoBuffer, count, run.text)) run.misplaced = true;
    run.lost = count == 0 && PortLost();
  }
  Event read{EventKind::kGpsTextRead};
  read.test = FactoryTest::kGps;
  read.text = run.text;
  read.misplaced = run.misplaced;
  read.lost = run.lost;
  Notify(read);
  if (run.lost) {
    // What arrived is shown, but a device gone in the middle gets no verdict either way.
    ReportConnectionLost();
    return run;
  }
  // The device was never put into update mode: no exit token.
  ClosePort();
  return run;
}

}  // namespace kr
