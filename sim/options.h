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

// Where --hangup-at drops the line: one moment of each exchange the utility waits in.
enum class HangUpPhase {
  kScan,           // the port opened while idle, before any banner
  kAnswer,         // the enter token, instead of the update-mode answer
  kIdentityRead,   // the read-identity frame, instead of the record
  kIdentityWrite,  // the write-identity frame, before the record is stored
  kUploadHeader,   // an upload header, before any payload byte
  kUploadChunks,   // halfway through an upload's payload
  kUploadVerdict,  // a whole payload received, instead of the verdict
  kProgramming,    // the exit token after an accepted firmware upload
  kDumpStart,      // the dump frame, before any flash byte
  kDumpMiddle,     // halfway through the flash
  kDumpEnd,        // the whole flash sent, instead of the completion token
  kSelfTest,       // a self-test frame, instead of its replies
  kGps,            // the first GPS text chunk sent, and read
  kBetweenSteps,   // the exit token that ends a completed command
};

// The name of each phase on the command line and in the report.
struct HangUpPhaseName {
  HangUpPhase phase;
  const char* name;
};
inline constexpr HangUpPhaseName kHangUpPhaseNames[] = {
    {HangUpPhase::kScan, "scan"},
    {HangUpPhase::kAnswer, "answer"},
    {HangUpPhase::kIdentityRead, "identity-read"},
    {HangUpPhase::kIdentityWrite, "identity-write"},
    {HangUpPhase::kUploadHeader, "upload-header"},
    {HangUpPhase::kUploadChunks, "upload-chunks"},
    {HangUpPhase::kUploadVerdict, "upload-verdict"},
    {HangUpPhase::kProgramming, "programming"},
    {HangUpPhase::kDumpStart, "dump-start"},
    {HangUpPhase::kDumpMiddle, "dump-middle"},
    {HangUpPhase::kDumpEnd, "dump-end"},
    {HangUpPhase::kSelfTest, "self-test"},
    {HangUpPhase::kGps, "gps"},
    {HangUpPhase::kBetweenSteps, "between-steps"},
};
const char* hangUpPhaseName(HangUpPhase phase);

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
  std::vector<uint8_t> junk;  // a write of its own between two replies
  bool stray_banner = false;  // the banner as a write between two replies
  bool split_tokens = false;
  std::optional<size_t> split_at;
  std::optional<uint64_t> hangup_after;
  std::optional<HangUpPhase> hangup_at;
  bool baud_pace = false;

  bool exit_after_upload = false;
};

enum class ParseOutcome { kRun, kHelp, kError };

ParseOutcome parseOptions(int argc, char** argv, Options* options, std::string* error);

}  // namespace krsim
