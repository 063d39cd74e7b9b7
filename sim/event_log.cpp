/*
 * Writes events to an optional report file opened for appending, and always to stdout. It also
 * copies received bytes to an optional raw log. Each write is flushed at once, so the files stay
 * current while the simulator runs.
 */
#include "event_log.h"

#include <cerrno>
#include <cstring>

namespace krsim {
namespace {

FILE* openAppend(const std::string& path, std::string* error) {
  FILE* file = std::fopen(path.c_str(), "ab");
  // On failure, the error text gives the path and the system's reason.
  if (file == nullptr) *error = path + ": " + std::strerror(errno);
  return file;
}

}  // namespace

EventLog::~EventLog() {
  if (report_ != nullptr) std::fclose(report_);
  if (byte_log_ != nullptr) std::fclose(byte_log_);
}

bool EventLog::openReport(const std::string& path, std::string* error) {
  report_ = openAppend(path, error);
  return report_ != nullptr;
}

bool EventLog::openByteLog(const std::string& path, std::string* error) {
  byte_log_ = openAppend(path, error);
  return byte_log_ != nullptr;
}

void EventLog::event(const std::string& record, const std::string& human) {
  if (report_ != nullptr) {
    std::fprintf(report_, "%s\n", record.c_str());
    std::fflush(report_);
  }
  std::printf("%s\n", human.c_str());
  std::fflush(stdout);
}

void EventLog::received(const uint8_t* data, size_t size) {
  if (byte_log_ == nullptr || size == 0) return;
  std::fwrite(data, 1, size, byte_log_);
  std::fflush(byte_log_);
}

std::string hexBytes(const uint8_t* data, size_t size, bool spaced) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  // Bytes 0x0a and 0xff give "0a ff" spaced and "0aff" run together; the reservation covers the
  // spaced length.
  text.reserve(size * 3);
  for (size_t i = 0; i < size; ++i) {
    if (spaced && i > 0) text += ' ';
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 0x0F];
  }
  return text;
}

}  // namespace krsim
