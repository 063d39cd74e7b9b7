// The station's supervision of its workers: one worker process per port, started, answered
// (serial numbers), told to stop, and watched. A worker that ends in the middle of a unit
// costs that unit (failed, recorded, taken out of update mode) and, with --loop, is started
// again; the others go on.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "station/station.h"
#include "station/station_report.h"
#include "station/store_backend.h"
#include "station/worker_process.h"

namespace kr::station {

struct StationTally {
  int units = 0;
  int failed = 0;
  int stopped = 0;
  bool serialsUsedUp = false;
};

class Supervisor {
 public:
  // `store` hands out the numbers, records the units and takes the live state.
  Supervisor(const StationOptions& options, std::string self, StationReport& report,
             StoreBackend& store);
  ~Supervisor();

  // Runs until every worker has ended; `interrupted` asks the workers to stop.
  StationTally Run(const std::atomic<bool>& interrupted);

 private:
  struct PortState;

  void Start(size_t index, bool unitOnPort);
  // Sends `message` to every running worker; no worker is started again after it.
  void TellAll(const protocol::StationMessage& message);
  bool AnyRunning() const;
  void Handle(const WorkerLine& line);
  void Show(size_t index, const protocol::WorkerMessage& message);
  void GiveSerial(size_t index);
  void RecordUnit(size_t index, const protocol::UnitDone& done);
  void Ended(size_t index);
  void RecordCutUnit(size_t index, const std::string& why);
  bool AnyReleaseDue() const;
  void ReleaseDue();
  void Release(size_t index);
  std::string Where(size_t index) const;
  void Publish(size_t index, const protocol::WorkerMessage& message);
  void PublishPort(size_t index, const std::string& state, const std::string& text);
  // A store write failed: no number is handed out any more, and the board says why.
  void StoreFailed();
  void SettleNumbersOf(size_t index);
  // The store went away (true) or came back: the workers hold new units back meanwhile.
  void StoreAway(bool away);

  const StationOptions& options_;
  std::string self_;
  StationReport& report_;
  StoreBackend& store_;
  bool numbered_ = false;     // the recipe writes serial numbers
  bool storeFailed_ = false;  // a store write failed: numbers are no longer handed out
  bool held_ = false;         // the store is away: the workers start no new unit
  LineQueue lines_;
  std::vector<std::unique_ptr<PortState>> ports_;
  bool stopping_ = false;  // the workers were told to stop or to finish
  StationTally tally_;
};

}  // namespace kr::station
