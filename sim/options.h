// The simulator's command line: where to publish the port and logs, what the device
// holds and answers (the scenario), and which faults it shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "flash_image.h"
#include "identity_image.h"

namespace krsim {

enum class AnswerFault { kOk, kNone, kWrong, kNoZero, kHalf };
enum class Verdict { kOk, kError, kNone };
enum class ChecksumMode { kAuto, kError, kErrorThenOk };

struct Options {
  // Where things go.
  std::string link_path;
  std::string byte_log_path;
  std::string report_path;
  std::string save_upload_path;

  // Identity.
  IdentityFields identity;
  std::optional<IdentityBytes> record_override;
  bool no_record = false;
  std::string db_version = "DB20261101";

  // Self-test verdicts.
  std::vector<int> buttons{1, 2, 3};
  Verdict ad = Verdict::kOk;
  Verdict vibration = Verdict::kOk;

  // Flash dump.
  std::string flash_path;
  uint64_t flash_size = kDefaultFlashSize;
  std::optional<uint64_t> dump_pause_after;

  // Idle output.
  bool banner = true;
  std::vector<std::string> gps_chunks;
  int gps_interval_ms = 100;

  // Faults.
  AnswerFault answer = AnswerFault::kOk;
  ChecksumMode checksum = ChecksumMode::kAuto;
  bool completion = true;
  bool garbage = false;
  bool split_tokens = false;
  std::optional<uint64_t> hangup_after;
  bool baud_pace = false;

  bool exit_after_upload = false;
};

enum class ParseOutcome { kRun, kHelp, kError };

ParseOutcome parseOptions(int argc, char** argv, Options* options, std::string* error);

}  // namespace krsim
