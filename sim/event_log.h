// What the simulator tells its observers: a machine-readable report (one line per event,
// appended and flushed at once), a human line per event on stdout, and a raw log of every
// byte received from the utility.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace krsim {

class EventLog {
 public:
  EventLog() = default;
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;
  ~EventLog();

  bool openReport(const std::string& path, std::string* error);
  bool openByteLog(const std::string& path, std::string* error);

  // `record` goes to the report file, `human` to stdout.
  void event(const std::string& record, const std::string& human);
  void received(const uint8_t* data, size_t size);

 private:
  FILE* report_ = nullptr;
  FILE* byte_log_ = nullptr;
};

// Lower-case hex pairs separated by spaces ("5d b2 00"), or run together ("5db200").
std::string hexBytes(const uint8_t* data, size_t size, bool spaced);

}  // namespace krsim
