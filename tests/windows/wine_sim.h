// Runs kr-sim, the simulated detector (a Linux program), from a Windows test under Wine: links
// it as COMn in the Wine prefix, reads the bytes it received and its event report, and stops
// it. Wine starts a Linux program through CreateProcess but gives no handle to it, so every
// step goes through small /bin/sh scripts and files in a folder of the simulator's own.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace kr::test {

using Milliseconds = std::chrono::milliseconds;

// A fresh folder under /tmp, reached from Windows through drive Z:; removed with everything
// in it when the object goes.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  bool Created() const { return !unix_.empty(); }
  const std::string& Unix() const { return unix_; }
  std::string Windows() const;
  std::string UnixPath(const std::string& name) const { return unix_ + "/" + name; }
  std::string WindowsPath(const std::string& name) const;

 private:
  std::string unix_;
};

// "Z:\..." for a Unix path.
std::string WindowsPathOf(const std::string& unixPath);
// The whole file, empty when it cannot be read.
std::string ReadWholeFile(const std::string& windowsPath);
// Puts a text in single quotes for /bin/sh.
std::string ShellQuoted(const std::string& text);
// Runs `script` with /bin/sh from `folder` and waits until it has finished; false when it
// could not be started or did not finish within `limit`.
bool RunShell(const TempFolder& folder, const std::string& script, Milliseconds limit);

// Calls `condition` until it holds or `limit` has passed; its last answer.
bool WaitUntil(const std::function<bool()>& condition, Milliseconds limit,
               Milliseconds step = Milliseconds(10));

// Makes every COM number that leads to a serial device of the machine or to a pseudo-terminal
// (a simulator started elsewhere, a stale link) lead to an empty folder, which no program can
// open as a port, so a scan finds only the simulators a test starts afterwards.
bool HideOtherPorts(const TempFolder& scratch);

class WineSim {
 public:
  WineSim();
  // Stops the simulator if it still runs.
  ~WineSim();
  WineSim(const WineSim&) = delete;
  WineSim& operator=(const WineSim&) = delete;

  // Starts kr-sim linked as COM `comNumber` with these scenario options (--link, --log and
  // --report are added here) and waits until it is ready. False, with the reason in
  // StartError(), when it did not get there within `limit`.
  bool Start(int comNumber, const std::vector<std::string>& args,
             Milliseconds limit = Milliseconds(15000));
  // Ends kr-sim and waits for its last report line; the COM number then leads nowhere (not to
  // Wine's default device for it). The folder and its files stay until the object goes.
  bool Stop(Milliseconds limit = Milliseconds(15000));

  const std::string& StartError() const { return startError_; }
  int ComNumber() const { return com_; }
  // A file in the simulator's folder (for --save-upload), as a Unix and a Windows path.
  std::string UnixPath(const std::string& name) const { return folder_.UnixPath(name); }
  std::string WindowsPath(const std::string& name) const { return folder_.WindowsPath(name); }

  // Every byte kr-sim has received so far.
  std::string ReceivedBytes() const;
  std::vector<std::string> ReportLines() const;
  // The report lines that start with `prefix`.
  std::vector<std::string> Reports(const std::string& prefix) const;
  // The first report line that starts with `prefix`, once it is there; empty after `limit`.
  std::string WaitForReport(const std::string& prefix, Milliseconds limit) const;

 private:
  TempFolder folder_;
  int com_ = 0;
  bool running_ = false;
  std::string startError_;
};

}  // namespace kr::test
