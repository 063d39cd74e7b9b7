/*
 * Keeps a journal of serial numbers as text lines, "issued N port time" or "confirmed N port
 * time". Open replays the file into the issued and confirmed sets and reopens it for appending.
 * Issue then hands out the next number in the range that no line has claimed, and Confirm records
 * that a device took one. Each append is synced before the call reports success, so a number
 * counts as issued only once its line is on disk.
 */
#include "cli/station/serial_journal.h"

#include <fstream>
#include <sstream>

#include "cli/os.h"
#include "cli/station/utc_time.h"

namespace kr::cli {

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
  // A line cut short by a crash was never acted on: everything is synced before use.
  std::istringstream lines(contents);
  std::string line;
  uint32_t highest = 0;
  bool any = false;
  size_t consumed = 0;
  while (std::getline(lines, line)) {
    // The +1 counts the newline that getline strips. When the total passes the file size, the last
    // line had no newline and is dropped: "issued 5 COM3 t" at the very end gives 15 + 1 > 15.
    consumed += line.size() + 1;
    if (consumed > contents.size()) break;  // no line end: cut short
    std::istringstream fields(line);
    std::string what;
    uint64_t serial = 0;
    // Lines with another first word, no number, or a number above 32 bits are skipped, and the
    // open still succeeds.
    if (!(fields >> what >> serial) || serial > UINT32_MAX) continue;
    if (what == "issued") {
      issued_.insert(uint32_t(serial));
      if (!any || serial > highest) highest = uint32_t(serial);
      any = true;
    } else if (what == "confirmed") {
      confirmed_.insert(uint32_t(serial));
    }
  }
  // Taken before any Issue, so Unconfirmed reports only numbers from earlier runs.
  issuedEarlier_ = issued_;
  file_ = std::fopen(path.c_str(), "ab");
  if (!file_) {
    error = "cannot write the serial-number journal " + path;
    return false;
  }
  // Ends a cut-short last line so the next append starts a line of its own.
  if (!contents.empty() && contents.back() != '\n') std::fputc('\n', file_);
  last_ = last;
  next_ = first;
  // Resumes past the highest number ever issued when that is above `first`: first 100 and highest
  // 140 give next 141.
  if (any && uint64_t(highest) + 1 > next_) next_ = uint64_t(highest) + 1;
  if (!SyncFile(file_)) {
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

std::optional<uint32_t> SerialJournal::Issue(const std::string& port) {
  while (next_ <= last_ && issued_.count(uint32_t(next_))) ++next_;
  if (next_ > last_) return std::nullopt;
  const uint32_t serial = uint32_t(next_);
  // The line is written and synced before the number enters the set, so a failed write hands out
  // nothing.
  if (!Append("issued", serial, port)) return std::nullopt;
  issued_.insert(serial);
  ++next_;
  return serial;
}

bool SerialJournal::Confirm(uint32_t serial, const std::string& port) {
  if (!Append("confirmed", serial, port)) return false;
  confirmed_.insert(serial);
  return true;
}

bool SerialJournal::Append(const char* what, uint32_t serial, const std::string& port) {
  if (!file_) return false;
  const std::string line =
      std::string(what) + " " + std::to_string(serial) + " " + port + " " + UtcTimestamp() + "\n";
  return std::fwrite(line.data(), 1, line.size(), file_) == line.size() && SyncFile(file_);
}

}  // namespace kr::cli
