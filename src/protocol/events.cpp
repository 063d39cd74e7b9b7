/*
 * Routes each event to the installed observer, or drops it when none is; scopes nest, each
 * restoring the one before.
 */
#include "protocol/events.h"

namespace kr {
namespace {

Observer* currentObserver = nullptr;

}  // namespace

void Notify(const Event& event) {
  if (currentObserver) currentObserver->OnEvent(event);
}

ObserverScope::ObserverScope(Observer* observer) : previous_(currentObserver) {
  currentObserver = observer;
}

ObserverScope::~ObserverScope() {
  currentObserver = previous_;
}

}  // namespace kr
