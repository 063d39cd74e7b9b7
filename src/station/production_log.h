// The production log: one CSV row per unit, written and synced as the unit ends.
#pragma once

#include <cstdio>
#include <map>
#include <string>

#include "cli/station/recipe.h"

namespace kr::cli {

struct StepOutcome {
  std::string result;  // "ok", or what went wrong ("connection-lost", "skipped", ...)
  double seconds = 0;
};

struct UnitRecord {
  std::string time;  // when the unit ended, UTC
  std::string port;
  std::string serial;  // empty when the recipe wrote none
  std::string fwBefore;
  std::string fwAfter;
  std::map<Step, StepOutcome> steps;
  std::string verdict;  // "ok", "failed", "stopped"
};

class ProductionLog {
 public:
  ProductionLog() = default;
  ~ProductionLog();
  ProductionLog(const ProductionLog&) = delete;
  ProductionLog& operator=(const ProductionLog&) = delete;

  // Opens the log for appending; a new or empty file gets the header row first.
  bool Open(const std::string& path, std::string& error);
  bool Write(const UnitRecord& unit);

 private:
  bool WriteLine(const std::string& line);
  std::FILE* file_ = nullptr;
};

}  // namespace kr::cli
