// KrUpgrade.exe itself against kr-sim on COM3, driven from outside as an operator drives it.
// Every wait is bounded; the program and the simulator are ended at the end of each test,
// whatever happened.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "utility_process.h"
#include "wine_sim.h"

namespace kr::test {

constexpr int kDevicePort = 3;
constexpr auto kConnectLimit = Milliseconds(60000);
constexpr auto kUpgradeLimit = Milliseconds(600000);
constexpr auto kExitLimit = Milliseconds(30000);

inline constexpr char kEraseText[] = " Erase Falsh ..... wait please";
inline constexpr char kProgrammingText[] = "Programming Firmware, Please wait ...";

// The exit token as it goes on the wire, zero byte included.
std::string ExitToken();
// The page number of an "N page" status text, or -1.
int PageNumber(const std::string& text);
// The image the device must receive: the carried image made plain, its trailer as zeros.
std::string ExpectedFirmwarePayload();
std::string Hex(const std::string& bytes);

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override;

  void StartDevice(const std::vector<std::string>& args = {});
  void StartUtility();
  // "Auto Open COM Port": the scan finds the device, update mode, the identity shown.
  void Connect();
  std::string SimReport() const;
  // Reads the status line until a message box shows; the distinct texts in order.
  std::vector<std::string> SampleStatusUntilMessageBox(Milliseconds limit,
                                                       std::optional<MessageBoxSeen>* box);

  // Ended in reverse order: the program before the simulator it talks to, then the folders.
  TempFolder scratch{"kr-e2e-scratch"};
  TempFolder work{"kr-e2e-work"};
  WineSim device;
  UtilityProcess utility;
};

}  // namespace kr::test
