// The dialog as an observer of the core: every event becomes, at the moment it happens, the
// text, field, enable state or message box that the operator sees for it.
#pragma once

#include "operations/operations.h"
#include "protocol/events.h"

namespace kr {

// The one screen of the main dialog.
Observer& DialogScreen();

// What a click handler passes to an operation: the dialog's screen, and no time limit (the
// dialog waits as long as the device takes).
inline ops::Call DialogCall() {
  return {&DialogScreen(), {}};
}

// Makes the dialog's screen hear the core while the scope lives (for code that calls the
// core's functions directly, such as tests).
class DialogScreenScope : public ObserverScope {
 public:
  DialogScreenScope() : ObserverScope(&DialogScreen()) {}
};

// The parts of the screen, each for the events of its subject. Each returns false for an
// event that is not its own.
bool ShowConnectionEvent(const Event& event);
bool ShowTransferEvent(const Event& event);
bool ShowTestEvent(const Event& event);

}  // namespace kr
