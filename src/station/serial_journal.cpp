/*
 * Keeps an append-only journal of the serial numbers issued and confirmed for one range. Open
 * replays the existing file into the issued and confirmed sets, cuts off a torn last line, and
 * moves the next candidate past the highest number ever issued. Issue and Confirm each append a
 * synced line before they change anything in memory. Unconfirmed lists the numbers earlier runs
 * issued that no confirmed line matches.
 */
#include "station/serial_journal.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/os.h"
#include "station/utc_time.h"

namespace kr::station {

SerialJournal::~SerialJournal() {
  if (file_) std::fclose(file_);
}

bool SerialJournal::Open(const std::string& path, uint32_t first, uint32_t last,
                         std::string& error) {
  std::string contents;
  {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    contents = all.str();
  }
  // A line cut short by a crash was never acted on (every line is synced before its
  // number is used): it goes, so that what follows it starts on a line of its own.
  const size_t whole = contents.rfind('\n') == std::string::npos ? 0 : contents.rfind('\n') + 1;
  // For "issued 5 COM3 T\nissu" the last newline is at index 15, so whole is 16 and the four bytes
  // "issu" are cut from the file and from contents.
  if (whole < contents.size()) {
    std::error_code failure;
    std::filesystem::resize_file(path, whole, failure);
    if (failure) {
      error = "cannot repair the serial-number journal " + path;
      return false;
    }
    contents.resize(whole);
  }
  std::istringstream lines(contents);
  std::string line;
  uint32_t highest = 0;
  bool any = false;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string what, port, time;
    uint64_t serial = 0;
    // A line missing any of its four fields, or whose number does not fit in 32 bits, is skipped
    // instead of failing the open.
    if (!(fields >> what >> serial >> port >> time) || serial > UINT32_MAX) continue;
    if (what == "issued") {
      issued_.insert(uint32_t(serial));
      if (!any || serial > highest) highest = uint32_t(serial);
      any = true;
    } else if (what == "confirmed") {
      confirmed_.insert(uint32_t(serial));
    }
  }
  // Taken before this run issues anything, so Unconfirmed only ever lists numbers from earlier
  // runs.
  issuedEarlier_ = issued_;
  file_ = std::fopen(path.c_str(), "ab");
  if (!file_) {
    error = "cannot write the serial-number journal " + path;
    return false;
  }
  last_ = last;
  next_ = first;
  // With first 100 and a journal reaching 140, next_ becomes 141; with first 200 the range start
  // wins instead.
  if (any && uint64_t(highest) + 1 > next_) next_ = uint64_t(highest) + 1;
  if (!console::SyncFile(file_)) {
    error = "cannot sync the serial-number journal " + path;
    return false;
  }
  return true;
}

std::vector<uint32_t> SerialJournal::Unconfirmed() const {
  std::vector<uint32_t> numbers;
  for (uint32_t serial : issuedEarlier_)
    if (!confirmed_.count(serial)) numbers.push_back(serial);
  return numbers;
}

IssuedSerial SerialJournal::Issue(const std::string& port) {
  while (next_ <= last_ && issued_.count(uint32_t(next_))) ++next_;
  if (next_ > last_) return {std::nullopt, IssueFailure::kUsedUp};
  const uint32_t serial = uint32_t(next_);
  // If the line cannot be appended, neither issued_ nor next_ changes, so the same number is tried
  // on the next call.
  if (!Append("issued", serial, port)) return {std::nullopt, IssueFailure::kCannotRecord};
  issued_.insert(serial);
  ++next_;
  // On success the failure field keeps its default; it only means something when no serial is
  // given.
  return {serial, IssueFailure::kUsedUp};
}

bool SerialJournal::Confirm(uint32_t serial, const std::string& port) {
  // The confirmation reaches the in-memory set only once its line is durable.
  if (!Append("confirmed", serial, port)) return false;
  confirmed_.insert(serial);
  return true;
}

bool SerialJournal::Append(const char* what, uint32_t serial, const std::string& port) {
  if (!file_) return false;
  const std::string line =
      std::string(what) + " " + std::to_string(serial) + " " + port + " " + UtcTimestamp() + "\n";
  return std::fwrite(line.data(), 1, line.size(), file_) == line.size() && console::SyncFile(file_);
}

}  // namespace kr::station
