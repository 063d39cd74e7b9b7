// Settling the numbers a station handed out that no read-back confirmed (the station or a
// worker was killed between allocation and read-back): the unit on the number's port is read,
// and the number is verified when the unit holds it, void otherwise. Nothing stays reserved.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "console/limits.h"
#include "station/store_backend.h"

namespace kr::station {

struct Settled {
  int64_t serial = 0;
  std::string port;
  bool verified = false;
  std::string voidReason;  // "not written" or "unit gone" when void
};

// The settlement for software ("settled" event) and in words ("verified on the unit",
// "void, unit gone").
nlohmann::json SettledEvent(const Settled& number);
std::string SettledWords(const Settled& number);

// Settles every unsettled number of the station, or only those of `port` when it is given.
// False (with `error`) when the store would not answer or take a settlement.
bool Reconcile(StoreBackend& backend, const std::string& port, const console::TimeLimits& limits,
               std::vector<Settled>& settled, std::string& error);

}  // namespace kr::station
