#include "dashboard/dashboard_data.h"

#include <chrono>

#include "dashboard/line_json.h"
#include "dashboard/shift_json.h"
#include "dashboard/shift_queries.h"
#include "dashboard/unit_json.h"

namespace kr::dashboard {
namespace {

// After the store could not be reached, the next attempt to open it waits this long, so a
// page that polls does not hammer a database that is down.
constexpr int64_t kReopenAfterMs = 1000;

}  // namespace

int64_t SystemNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Answer StoreError(const store::Result& result) {
  const int status = result.status == store::Status::kUnreachable ? 503 : 500;
  return {status, {{"error", result.message}}};
}

DashboardData::DashboardData(std::string location, Clock now)
    : location_(std::move(location)), now_(std::move(now)) {}

DashboardData::~DashboardData() = default;

store::Result DashboardData::Open() {
  std::lock_guard<std::mutex> lock(mutex_);
  return OpenLocked();
}

store::Result DashboardData::OpenLocked() {
  if (store_) return {};
  store::OpenOptions options;
  options.readOnly = true;
  auto opened = store::OpenStore(location_, options);
  if (!opened.ok()) {
    nextOpenAt_ = now_() + kReopenAfterMs;
    return opened;
  }
  auto reader = store::ReadQuery::Open(location_);
  if (!reader.ok()) {
    nextOpenAt_ = now_() + kReopenAfterMs;
    return reader;
  }
  store_ = std::move(opened.value);
  reader_ = std::move(reader.value);
  return {};
}

Answer DashboardData::WithStore(
    const std::function<Answer(store::Store&, store::ReadQuery&)>& read) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!store_ && now_() < nextOpenAt_) {
    return {503,
            {{"error", "the store at " + store::RedactLocation(location_) +
                           " cannot be reached; trying again"}}};
  }
  if (const auto opened = OpenLocked(); !opened.ok()) return StoreError(opened);
  Answer answer = read(*store_, *reader_);
  if (answer.status >= 500) {
    // The connection may be gone for good (a server that went away can first show as any
    // failure): open a new one on a later call.
    store_.reset();
    reader_.reset();
    nextOpenAt_ = now_() + kReopenAfterMs;
  }
  return answer;
}

Answer DashboardData::Line() {
  Answer answer = WithStore([this](store::Store& store, store::ReadQuery&) -> Answer {
    const auto stations = store.Stations();
    if (!stations.ok()) return StoreError(stations);
    const auto ports = store.Ports("");
    if (!ports.ok()) return StoreError(ports);
    return {200, LineJson(stations.value, ports.value, now_(), kStationGoneAfterMs)};
  });
  if (answer.status != 200) {
    // The page keeps its shape: no stations, and the reason shown above them.
    answer.body["now"] = now_();
    answer.body["stations"] = nlohmann::json::array();
  }
  return answer;
}

Answer DashboardData::Shift(const TimeRange& range) {
  return WithStore([&](store::Store&, store::ReadQuery& reader) -> Answer {
    const auto totals = ReadShiftTotals(reader, range, kLastUnitsShown);
    if (!totals.ok()) return StoreError(totals);
    return {200, ShiftJson(range, totals.value, now_())};
  });
}

Answer DashboardData::Unit(int64_t serial) {
  return WithStore([serial](store::Store& store, store::ReadQuery&) -> Answer {
    const auto history = store.History(serial);
    if (!history.ok()) return StoreError(history);
    if (!history.value) {
      return {404,
              {{"error", "no unit with serial number " + std::to_string(serial) + " in the store"},
               {"serial", serial}}};
    }
    return {200, UnitJson(*history.value)};
  });
}

}  // namespace kr::dashboard
