// KrUpgrade.exe itself: it starts with its dialog showing the carried image's version line and
// ends with exit status 0 when the dialog is closed. Its path comes from the build, in
// KR_UPGRADE_EXE (a Linux path, reached through Wine's drive Z:).
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/dialog_ids.h"

namespace kr::test {
namespace {

constexpr DWORD kStartLimitMs = 30000;
constexpr DWORD kExitLimitMs = 30000;

std::string WindowsPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// The program's main dialog, once it is shown: the dialog shows itself after its
// initialisation.
HWND WaitForDialog(DWORD process) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartLimitMs);
  while (std::chrono::steady_clock::now() < deadline) {
    HWND window = ::FindWindowA(nullptr, KR_MAIN_DIALOG_TITLE);
    DWORD owner = 0;
    if (window) ::GetWindowThreadProcessId(window, &owner);
    if (window && owner == process && ::IsWindowVisible(window)) return window;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return nullptr;
}

TEST(ProgramTest, StartsWithTheVersionLineAndEndsWithStatus0WhenClosed) {
  const char* program = std::getenv("KR_UPGRADE_EXE");
  if (!program) GTEST_SKIP() << "KR_UPGRADE_EXE is not set";
  std::string commandLine = "\"" + WindowsPath(program) + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process))
      << commandLine << ": error " << ::GetLastError();

  HWND dialog = WaitForDialog(process.dwProcessId);
  EXPECT_NE(dialog, nullptr);
  if (dialog) {
    char status[128] = {};
    ::GetWindowTextA(::GetDlgItem(dialog, IDC_STATUS), status, int(sizeof status));
    EXPECT_EQ(std::string(status).rfind("New Firmware Version : V", 0), 0u) << status;
    ::PostMessageA(dialog, WM_CLOSE, 0, 0);
  } else {
    ::TerminateProcess(process.hProcess, 99);
  }
  EXPECT_EQ(::WaitForSingleObject(process.hProcess, kExitLimitMs), WAIT_OBJECT_0);
  DWORD status = 1;
  ::GetExitCodeProcess(process.hProcess, &status);
  EXPECT_EQ(status, 0u);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
}

}  // namespace
}  // namespace kr::test
