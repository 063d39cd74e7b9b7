// A test that talks to kr-sim linked as COM3, with the recording dialog host in place of
// the window and a working folder of its own. Every module's state starts fresh.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/handlers/dialog_screen.h"
#include "platform/recording/recording_dialog_host.h"
#include "pty_line.h"
#include "sim_process.h"
#include "work_folder.h"

namespace kr::testing {

// The bytes of a token as they go on the wire, zero byte included.
template <size_t N>
std::string WireToken(const char (&text)[N]) {
  return std::string(text, N);
}

std::string Hex(const std::string& bytes);

// The utility's tokens as they go on the wire.
extern const std::string kEnterOnWire;
extern const std::string kExitOnWire;
// A 7-byte frame with no argument.
std::string Frame(uint8_t first, uint8_t second);

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts kr-sim on COM3 with these options; with `open`, opens COM3 as the scan leaves it
  // (and keeps kr-sim from sending its banner).
  void StartDevice(const std::vector<std::string>& args = {}, bool open = true);
  // Everything kr-sim received, once at least `count` bytes are in (or after a second).
  std::string Received(size_t count = 0);
  // "Auto Open COM Port" as an operator uses it: clicked again, up to three times, when a
  // banner already on its way lands in the read of the update-mode answer (a stall of 50 ms
  // before the enter token goes out is enough). True once the connection stands; the
  // messages of failed attempts are dropped.
  bool ConnectByScan();
  std::vector<std::string> MessageTexts() const;
  // The lines of kr-sim's report that start with `prefix`.
  std::vector<std::string> Reports(const std::string& prefix) const;

  static constexpr int kDevicePort = 3;

  ComFolder coms;
  WorkFolder work;
  SimProcess sim;
  platform::RecordingDialogHost dialog;
  std::optional<DialogScreenScope> screen;
  std::vector<int> exitStatuses;  // the process exits the code asked for
};

}  // namespace kr::testing
