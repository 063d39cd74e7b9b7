// The dashboard's one source of data: reads the store (read-only, SQLite or PostgreSQL) and
// answers the line, a shift and a unit's history as the JSON the page and the API serve.
// Calls may come from several threads; they take turns on the store's connections.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "dashboard/request_values.h"
#include "store/read_query.h"
#include "store/store.h"

namespace kr::dashboard {

// A station whose last heartbeat is older than this shows as gone.
inline constexpr int64_t kStationGoneAfterMs = 5000;
// The newest units a shift lists.
inline constexpr size_t kLastUnitsShown = 50;

// An HTTP status and the JSON body that goes with it.
struct Answer {
  int status = 200;
  nlohmann::json body;
};

int64_t SystemNowMs();

class DashboardData {
 public:
  using Clock = std::function<int64_t()>;

  explicit DashboardData(std::string location, Clock now = SystemNowMs);
  ~DashboardData();
  DashboardData(const DashboardData&) = delete;
  DashboardData& operator=(const DashboardData&) = delete;

  // Opens the store. A store that is not one, or of a newer schema, is refused here for good;
  // an unreachable one is tried again by every later call.
  store::Result Open();

  // Every station and its ports, as they are now ("now" is the server's clock).
  Answer Line();
  // The units that ended in `range`: totals, per hour, yield, failure reasons, the last ones.
  Answer Shift(const TimeRange& range);
  // The number's state and every attempt that carried it; 404 when the store has no such
  // number.
  Answer Unit(int64_t serial);

  int64_t Now() const { return now_(); }

 private:
  // Runs `read` on the open store, opening it first when needed; a failed read answers the
  // store's error, with 503 while the database cannot be reached.
  Answer WithStore(const std::function<Answer(store::Store&, store::ReadQuery&)>& read);
  store::Result OpenLocked();

  const std::string location_;
  const Clock now_;
  std::mutex mutex_;
  std::unique_ptr<store::Store> store_;
  std::unique_ptr<store::ReadQuery> reader_;  // the shift's totals, the store's calls aside
  int64_t nextOpenAt_ = 0;
};

// The answer for a failed store call: 503 while the database cannot be reached, else 500.
Answer StoreError(const store::Result& result);

}  // namespace kr::dashboard
