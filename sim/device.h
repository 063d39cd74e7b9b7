// The simulated detector: idle it announces itself, on the enter token it goes into
// update mode and executes command frames until the exit token.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "event_log.h"
#include "flash_image.h"
#include "frame_parser.h"
#include "identity_image.h"
#include "options.h"
#include "reply_writer.h"
#include "serial_line.h"

namespace krsim {

// Exit status after --hangup-after or --hangup-at dropped the line.
inline constexpr int kHangUpStatus = 3;
// Before a hang-up right after sending, time for the utility to take what is queued: a
// hang-up discards what the other side has not read yet.
inline constexpr auto kHangUpDrain = std::chrono::milliseconds(100);

class Device {
 public:
  Device(const Options& options, SerialLine& line, EventLog& log, const FlashImage& flash);

  // Runs until a stop is requested or a fault ends the simulation; returns the exit status.
  int run();

 private:
  // Idle behaviour and the token stream (device.cpp).
  void startSession();
  void processInput();
  void reportSkipped(std::vector<uint8_t>* skipped);
  void onEnter();
  void onExit();
  void onFrame(const Incoming& frame);
  void sendIdleOutput();
  TimePoint nextWake() const;

  // Command frames (device_commands.cpp). Each returns false when the port was let go
  // or the simulation ended before the command finished.
  bool upload(int kind, uint32_t size, uint8_t trailer);
  bool readIdentity();
  bool writeIdentity();
  bool dumpFlash();
  bool selfTest(Command command);
  void hangUp(const std::string& record);
  // Hangs up when --hangup-at names `phase`; true when it did.
  bool hangUpAt(HangUpPhase phase, const std::string& detail = "");
  // Where a transfer of `total` bytes is cut: halfway for the --hangup-at phase `middle`,
  // else at --hangup-after, if given.
  std::optional<uint64_t> cutMark(HangUpPhase middle, uint64_t total) const;

  const Options& options_;
  SerialLine& line_;
  EventLog& log_;
  const FlashImage& flash_;
  IdentityBytes record_;
  DbVersionBytes db_version_;

  bool update_mode_ = false;
  bool uploaded_ = false;
  bool programming_ = false;   // an accepted firmware upload awaits its exit token
  bool command_done_ = false;  // a command has completed since the enter token
  bool finished_ = false;
  int exit_status_ = 0;
  uint64_t session_ = 0;
  TimePoint next_banner_{};
  TimePoint next_gps_{};
  size_t gps_index_ = 0;
};

}  // namespace krsim
