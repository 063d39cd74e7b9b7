/*
 * Provides the shared pieces of the device tests: byte strings for tokens and frames, a hex dump,
 * and the DeviceTest fixture. SetUp resets the serial, buffer, identity, log and firmware-image
 * state, installs the recording dialog host and a dialog screen scope, and routes process exits
 * into exitStatuses; TearDown undoes these and stops kr-sim. StartDevice has to run before any
 * exchange, since it launches kr-sim linked to COM3's path and, with open, also opens COM3.
 */
#include "device_fixture.h"

#include <thread>

#include "app/handlers/connect_handler.h"
#include "app/handlers/process_exit.h"
#include "app/handlers/test_log.h"
#include "identity/identity_exchange.h"
#include "payload/firmware_image.h"
#include "protocol/io_buffer.h"
#include "protocol/tokens.h"
#include "protocol/update_mode.h"
#include "protocol/upload.h"
#include "serial/port.h"

namespace kr::testing {
namespace {

// A plain function pointer cannot capture, so RecordExit reaches the current fixture's vector
// through this pointer, which SetUp sets before calling SetProcessExit.
std::vector<int>* recordedExits = nullptr;
void RecordExit(int status) {
  recordedExits->push_back(status);
}

}  // namespace

const std::string kEnterOnWire = WireToken(token::kEnter);
const std::string kExitOnWire = WireToken(token::kExit);

std::string Frame(uint8_t first, uint8_t second) {
  // Seven bytes: the two given, then five zero bytes.
  return std::string{char(first), char(second), 0, 0, 0, 0, 0};
}

// Writes lowercase two-digit pairs separated by spaces, e.g. the bytes 0x80 0x58 give "80 58".
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : bytes) {
    if (!text.empty()) text += ' ';
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

void DeviceTest::SetUp() {
  ResetSerialState();
  ResetIoBuffer();
  ResetPayloadBuffer();
  ResetIdentityState();
  ResetTestLog();
  ResetFirmwareImage();
  UnscrambleImage();
  platform::InstallDialogHost(&dialog);
  // Core functions called directly show what they tell on the dialog, as a click would.
  screen.emplace();
  recordedExits = &exitStatuses;
  SetProcessExit(RecordExit);
}

void DeviceTest::TearDown() {
  ResetSerialState();
  SetProcessExit(nullptr);
  screen.reset();
  platform::InstallDialogHost(nullptr);
  sim.Stop();
}

void DeviceTest::StartDevice(const std::vector<std::string>& args, bool open) {
  SimLaunch launch;
  launch.args = args;
  launch.link = coms.PathOf(kDevicePort);
  // A port opened directly skips the scan, which is what reads the banner away: without it
  // the banner would sit in front of the first answer.
  if (open) launch.args.push_back("--no-banner");
  ASSERT_TRUE(sim.Start(launch));
  if (open) {
    ASSERT_TRUE(OpenComNumber(kDevicePort, kDeviceBaudRate));
  }
}

std::string DeviceTest::Received(size_t count) {
  // With count 0 nothing is awaited; a 150 ms pause lets stray bytes arrive instead, so an empty
  // result means nothing was sent.
  sim.WaitForReceived(count, std::chrono::seconds(count ? 5 : 0));
  if (!count) std::this_thread::sleep_for(std::chrono::milliseconds(150));
  return sim.ReceivedBytes();
}

bool DeviceTest::ConnectByScan() {
  constexpr int kAttempts = 3;
  // Stops as soon as portHandle is set; each failed try's messages are cleared before the next
  // one.
  for (int attempt = 0; attempt < kAttempts && !portHandle; ++attempt) {
    dialog.messages.clear();
    OnAutoOpenComPort();
  }
  if (!portHandle) return false;
  dialog.messages.clear();
  return true;
}

std::vector<std::string> DeviceTest::MessageTexts() const {
  std::vector<std::string> texts;
  for (const auto& message : dialog.messages) texts.push_back(message.text);
  return texts;
}

std::vector<std::string> DeviceTest::Reports(const std::string& prefix) const {
  std::vector<std::string> lines;
  for (const std::string& line : sim.ReportLines())
    if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
  return lines;
}

}  // namespace kr::testing
