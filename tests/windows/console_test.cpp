// kr-upgrade.exe, the Windows console build of the command line, under Wine against kr-sim
// on COM3: the scan and the identity, in words and as JSON.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "wine_sim.h"

namespace kr::test {
namespace {

// kr-upgrade.exe as the build made it; the build gives its path.
constexpr char kProgram[] = KR_UPGRADE_CLI_UNIX_PATH;

constexpr DWORD kRunLimitMs = 120000;

struct ConsoleRun {
  DWORD status = DWORD(-1);
  std::string out;
};

class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(work.Created());
    ASSERT_TRUE(HideOtherPorts(scratch));
  }

  // Runs kr-upgrade.exe with `arguments`, its output (standard output and error) in a file.
  ConsoleRun Run(const std::string& arguments) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const std::string outPath = work.WindowsPath("out" + std::to_string(++runs) + ".txt");
    HANDLE out = ::CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ConsoleRun run;
    if (out == INVALID_HANDLE_VALUE) return run;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = out;
    startup.hStdError = out;
    PROCESS_INFORMATION process{};
    std::string commandLine = "\"" + WindowsPathOf(kProgram) + "\" " + arguments;
    if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                          nullptr, work.Windows().c_str(), &startup, &process)) {
      run.out = "cannot start: error " + std::to_string(::GetLastError());
    } else {
      ::CloseHandle(process.hThread);
      if (::WaitForSingleObject(process.hProcess, kRunLimitMs) == WAIT_OBJECT_0)
        ::GetExitCodeProcess(process.hProcess, &run.status);
      else
        ::TerminateProcess(process.hProcess, 99);
      ::CloseHandle(process.hProcess);
    }
    ::CloseHandle(out);
    run.out += ReadWholeFile(outPath);
    // Windows ends lines with CR LF.
    run.out.erase(std::remove(run.out.begin(), run.out.end(), '\r'), run.out.end());
    return run;
  }

  int runs = 0;
  TempFolder scratch{"kr-console-scratch"};
  TempFolder work{"kr-console-work"};
  WineSim device;
};

TEST_F(Console, ScanAndInfoFindTheDeviceOnCom3) {
  ASSERT_TRUE(device.Start(3, {})) << device.StartError();

  const ConsoleRun scan = Run("scan");
  EXPECT_EQ(scan.status, 0u) << scan.out;
  EXPECT_NE(scan.out.find("COM3\n"), std::string::npos) << scan.out;

  const ConsoleRun info = Run("--json info");
  EXPECT_EQ(info.status, 0u) << info.out;
  EXPECT_NE(info.out.find("\"event\":\"identity\""), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("\"fw\":\"1.4\""), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("\"serial\":100"), std::string::npos) << info.out;

  const ConsoleRun named = Run("--port COM3 info");
  EXPECT_EQ(named.status, 0u) << named.out;
  EXPECT_NE(named.out.find("Serial number     100"), std::string::npos) << named.out;
  // The exchange was ended: the device got its exit token after each command.
  EXPECT_GE(device.Reports("exit").size(), 2u);
}

TEST_F(Console, WithoutADeviceTheScanSaysSoWithItsStatus) {
  const ConsoleRun scan = Run("scan");
  EXPECT_EQ(scan.status, 3u) << scan.out;
  EXPECT_NE(scan.out.find("no port shows the device's banner"), std::string::npos) << scan.out;
  const ConsoleRun path = Run("--port /dev/ttyS0 info");
  EXPECT_EQ(path.status, 2u) << path.out;  // Windows names ports COMn only
}

}  // namespace
}  // namespace kr::test
