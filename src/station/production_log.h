// The production log: one CSV row per unit, written and synced as the unit ends.
#pragma once

#include <cstdio>
#include <string>

#include "station/unit_recorder.h"

namespace kr::station {

class ProductionLog final : public UnitRecorder {
 public:
  ProductionLog() = default;
  ~ProductionLog() override;
  ProductionLog(const ProductionLog&) = delete;
  ProductionLog& operator=(const ProductionLog&) = delete;

  // Opens the log for appending; a new or empty file gets the header row first.
  bool Open(const std::string& path, std::string& error);
  bool Record(const UnitRecord& unit) override;

 private:
  bool WriteLine(const std::string& line);
  std::FILE* file_ = nullptr;
};

}  // namespace kr::station
