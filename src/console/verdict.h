// What an operation's outcome means to a console program: its exit status, a word for the
// production log, and a one-line reason in the command line's own words.
#pragma once

#include <cstdint>
#include <string>

#include "console/exit_status.h"
#include "console/limits.h"
#include "console/problem_text.h"
#include "operations/outcome.h"

namespace kr::console {

struct Verdict {
  ExitStatus status = ExitStatus::kOk;
  std::string word;    // "ok", "device-refused", "timed-out", ...
  std::string reason;  // empty when done

  bool Done() const { return status == ExitStatus::kOk; }
};

// What the reasons name besides the result itself.
struct VerdictContext {
  std::string port;           // the port as named ("COM3", a device path); empty: the scan
  Seconds limit{0};           // the limit the operation had
  int64_t bytesReceived = 0;  // a dump's bytes
};

Verdict Judge(const ops::Result& result, const VerdictContext& context);

// A verdict of the command line's own, for what no operation decides (a usage error, a
// test that reported a failure in its own words).
Verdict Failure(ExitStatus status, std::string reason);
inline Verdict Success() {
  return Verdict{ExitStatus::kOk, "ok", ""};
}

}  // namespace kr::console
