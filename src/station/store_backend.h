// The station on the production store: its serial numbers (allocated with a request id per
// unit attempt, marked written, verified or void), one unit row per attempt with its steps,
// and the live state the dashboard reads. One connection, used from the station's thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "station/live_state.h"
#include "station/serial_source.h"
#include "station/unit_recorder.h"
#include "store/store.h"

namespace kr::station {

// The wall clock in milliseconds since 1970, as the store keeps times.
int64_t NowMs();

struct StoreSettings {
  std::string location;  // a SQLite file or a postgresql:// URL
  std::string station;   // this station's name in the store
  std::string series;
  std::optional<uint32_t> serialFrom;  // both given when the recipe writes numbers
  std::optional<uint32_t> serialTo;
  bool reworkNew = false;  // a unit that holds a verified number gets a fresh one
};

class StoreBackend final : public SerialSource, public UnitRecorder, public LiveState {
 public:
  // Opens the store, checks the series and marks the station started; none (with `error`,
  // the location's password hidden) when any of it is refused.
  static std::unique_ptr<StoreBackend> Open(const StoreSettings& settings, std::string& error);

  const std::string& Location() const { return store_->Location(); }
  // While the database cannot be reached every call waits and tries again, with a pause
  // growing from 0.5 s to 10 s: `waiting` is told each pause ("database unreachable,
  // retrying in N s"), and the calls give up once `givingUp` answers true.
  void OnUnreachable(std::function<void(const std::string&)> waiting,
                     std::function<bool()> givingUp);
  // Told once when the database goes away (true) and once when it is back (false), by
  // whichever call finds out first, the heartbeat among them.
  void OnAway(std::function<void(bool)> away) { away_ = std::move(away); }
  // Units this station left running when it was last ended, now closed as failed.
  int64_t CloseAbandoned();
  // This station's numbers not yet verified or void, lowest first.
  std::vector<store::SerialRecord> Unsettled(std::string& error);
  bool Settle(int64_t serial, bool onDevice, const std::string& voidReason, std::string& error);
  // The last write that failed, empty when none has.
  const std::string& Failure() const { return failure_; }

  IssuedSerial Issue(const std::string& port, std::optional<uint32_t> held) override;
  bool MarkWritten(uint32_t serial) override;
  bool Confirm(uint32_t serial, const std::string& port) override;

  bool Begin(const std::string& port, const std::string& fwBefore) override;
  bool Record(const UnitRecord& unit) override;

  void Beat(const std::string& state, const std::string& message) override;
  void PortChanged(const PortLive& port) override;

 private:
  StoreBackend(std::unique_ptr<store::Store> store, const StoreSettings& settings);
  bool Check(const store::Result& result, const std::string& what);
  // Follows whether the last call reached the database.
  void Reached(const store::Result& result);
  // Runs `call` until it reaches the database (or the station gives up).
  template <typename Call>
  auto Retrying(Call call) -> decltype(call());

  std::unique_ptr<store::Store> store_;
  StoreSettings settings_;
  std::map<std::string, int64_t> openUnits_;   // port -> its unit attempt under way
  std::map<std::string, uint32_t> confirmed_;  // port -> the number its unit read back
  std::map<std::string, bool> rework_;  // port -> its unit held a verified number (true: kept)
  int64_t attempts_ = 0;                // request ids of units never begun
  int64_t startedMs_ = NowMs();
  std::string failure_;
  std::function<void(const std::string&)> waiting_;
  std::function<bool()> givingUp_;
  std::function<void(bool)> away_;
  bool isAway_ = false;
  std::string beatState_;
  std::chrono::steady_clock::time_point beatAt_{};
};

}  // namespace kr::station
