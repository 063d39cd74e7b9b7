// The core's events for one command, told through the reporter: transfers as progress, the
// rest as status lines in the command line's words.
#pragma once

#include "cli/reporter.h"
#include "protocol/events.h"

namespace kr::cli {

class EventReporter final : public Observer {
 public:
  explicit EventReporter(Reporter& reporter) : reporter_(reporter) {}
  void OnEvent(const Event& event) override;

 private:
  Reporter& reporter_;
};

}  // namespace kr::cli
