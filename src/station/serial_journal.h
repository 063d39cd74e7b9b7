// The station's record of the serial numbers it hands out. A number is written and synced
// to the journal before any device sees it, and marked confirmed once the device's identity
// read-back shows it, so no number is ever handed out twice: not after a crash, a kill or a
// power cut either. One line per event: "issued N PORT TIME" or "confirmed N PORT TIME".
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "station/serial_source.h"

namespace kr::station {

class SerialJournal final : public SerialSource {
 public:
  SerialJournal() = default;
  ~SerialJournal() override;
  SerialJournal(const SerialJournal&) = delete;
  SerialJournal& operator=(const SerialJournal&) = delete;

  // Reads what the journal holds and opens it for appending, for numbers from `first` to
  // `last`. False (with `error`) when it cannot be read or written.
  bool Open(const std::string& path, uint32_t first, uint32_t last, std::string& error);

  std::vector<uint32_t> Unconfirmed() const override;
  // The next number of the range, synced to the journal before it is returned.
  IssuedSerial Issue(const std::string& port) override;
  bool Confirm(uint32_t serial, const std::string& port) override;

 private:
  bool Append(const char* what, uint32_t serial, const std::string& port);

  std::FILE* file_ = nullptr;
  uint32_t last_ = 0;
  uint64_t next_ = 0;  // wide, so the end of the range cannot wrap
  std::set<uint32_t> issued_;
  std::set<uint32_t> confirmed_;
  std::set<uint32_t> issuedEarlier_;
};

}  // namespace kr::station
