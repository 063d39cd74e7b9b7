/*
 * One static observer passes every core event to the connection, transfer and test parts in that
 * order, stopping at the first that claims it.
 */
#include "app/handlers/dialog_screen.h"

namespace kr {
namespace {

class Screen final : public Observer {
 public:
  void OnEvent(const Event& event) override {
    if (ShowConnectionEvent(event)) return;
    if (ShowTransferEvent(event)) return;
    ShowTestEvent(event);
  }
};

Screen screen;

}  // namespace

Observer& DialogScreen() {
  return screen;
}

}  // namespace kr
