// The GPS text test: the device's plain output on the port chosen in the COM list, without
// update mode.
#pragma once

#include <string>

namespace kr {

struct GpsTextRun {
  bool opened = false;     // false: the port would not open (the observer heard kPortOpenFailed)
  bool lost = false;       // the device went away during the reads (reported)
  std::string text;        // what each read brought, up to a zero byte in it
  bool misplaced = false;  // a '$' that did not start a line
};

// Opens COM `comNumber` (closing any port first), makes 32 reads of up to 128 bytes, and
// closes the port. The observer hears kTestPreparing before the open, kTestStarted after it
// and kGpsTextRead before the port closes.
GpsTextRun RunGpsTextTest(int comNumber);

}  // namespace kr
