/*
 * Test plumbing for running under Wine beside a Linux serial-device simulator. It maps Unix paths
 * to Wine's Z: paths, makes scratch folders, and runs /bin/sh scripts; Wine returns no handle for
 * these, so RunShell detects a script's end by a marker file the script writes last. WineSim
 * starts the simulator through such a script and learns its state only from the simulator's report
 * file: a "start slave=" line means ready, a "stop status=" line means ended. Stop kills by the
 * pid the script saved and points the COM link back at an empty folder. All waiting goes through
 * WaitUntil's polling.
 */
#include "wine_sim.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace kr::test {
namespace {

using Clock = std::chrono::steady_clock;

#ifdef KR_SIM_UNIX_PATH
constexpr char kSimBinary[] = KR_SIM_UNIX_PATH;
#else
// Without a build-time path the name is looked up through the scripts' PATH.
constexpr char kSimBinary[] = "kr-sim";
#endif

const char kLogName[] = "bytes.log";
const char kReportName[] = "report.txt";
const char kStdoutName[] = "stdout.txt";
const char kPidName[] = "pid";

// A simulator that a crashed or killed test never stopped ends by itself after this long.
constexpr int kSimLifetimeSeconds = 1800;
// How long the stop script waits for kr-sim to end on SIGTERM before it kills it outright.
constexpr char kStopPatienceTicks[] = "500";  // of 20 ms

// The scripts run with a plain search path, whatever the Windows side's PATH looks like.
const char kScriptHead[] = "PATH=/usr/local/bin:/usr/bin:/bin\nexport PATH\n";

// Added to folder and script names so that names stay unique within one test process.
std::atomic<unsigned> folderCounter{0};
std::atomic<unsigned> scriptCounter{0};

// Empty when unset; HideOtherPorts and WineSim::Start refuse to run then.
std::string WinePrefix() {
  const char* prefix = std::getenv("WINEPREFIX");
  return prefix ? prefix : "";
}

// A COM number that no program can open: a link to an empty folder.
std::string AbsentPortTarget() {
  return WinePrefix() + "/kr-absent-port";
}

std::string ComLink(int comNumber) {
  return WinePrefix() + "/dosdevices/com" + std::to_string(comNumber);
}

// Returns false when the file cannot be opened, the write is short, or closing fails.
bool WriteWholeFile(const std::string& windowsPath, const std::string& text) {
  FILE* file = std::fopen(windowsPath.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

bool FileExists(const std::string& windowsPath) {
  return ::GetFileAttributesA(windowsPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Starts /bin/sh on a script in `folder` without waiting for it; Wine hands back no handle
// to a Linux process.
bool StartScript(const TempFolder& folder, const std::string& name, const std::string& body) {
  if (!WriteWholeFile(folder.WindowsPath(name), kScriptHead + body)) return false;
  std::string commandLine = "/bin/sh " + folder.UnixPath(name);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return false;
  }
  if (process.hThread) ::CloseHandle(process.hThread);
  if (process.hProcess) ::CloseHandle(process.hProcess);
  return true;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) lines.push_back(line);
  return lines;
}

}  // namespace

// e.g. "/tmp/a" becomes "Z:\tmp\a"; this assumes Wine's Z: drive maps to the Unix root.
std::string WindowsPathOf(const std::string& unixPath) {
  std::string path = "Z:" + unixPath;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

std::string ReadWholeFile(const std::string& windowsPath) {
  std::string bytes;
  FILE* file = std::fopen(windowsPath.c_str(), "rb");
  if (!file) return bytes;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  std::fclose(file);
  return bytes;
}

// Wraps the text in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen), e.g. it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

// Checks before sleeping, so a condition that is already true returns without waiting. Past the
// deadline it checks once more, so a condition that became true during the last sleep still
// counts.
bool WaitUntil(const std::function<bool()>& condition, Milliseconds limit, Milliseconds step) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    if (condition()) return true;
    if (Clock::now() >= deadline) return condition();
    std::this_thread::sleep_for(step);
  }
}

TempFolder::TempFolder(const std::string& prefix) {
  // Up to 100 names are tried. If every attempt fails, unix_ stays empty and the destructor
  // removes nothing.
  for (int attempt = 0; attempt < 100 && unix_.empty(); ++attempt) {
    const std::string candidate = "/tmp/" + prefix + "-" + std::to_string(::GetCurrentProcessId()) +
                                  "-" + std::to_string(::GetTickCount64()) + "-" +
                                  std::to_string(folderCounter++);
    if (::CreateDirectoryA(WindowsPathOf(candidate).c_str(), nullptr)) unix_ = candidate;
  }
}

TempFolder::~TempFolder() {
  if (unix_.empty()) return;
  std::error_code ignored;
  // Errors are ignored, so a folder still in use is simply left behind.
  std::filesystem::remove_all(Windows(), ignored);
}

std::string TempFolder::Windows() const {
  return WindowsPathOf(unix_);
}

std::string TempFolder::WindowsPath(const std::string& name) const {
  return WindowsPathOf(UnixPath(name));
}

// The marker file is made after the script's commands whatever their exit status, so success here
// means the script finished, not that it succeeded.
bool RunShell(const TempFolder& folder, const std::string& script, Milliseconds limit) {
  const std::string name = "script-" + std::to_string(scriptCounter++);
  const std::string done = folder.UnixPath(name + ".done");
  if (!StartScript(folder, name + ".sh", script + "\n: > " + ShellQuoted(done) + "\n"))
    return false;
  return WaitUntil([&] { return FileExists(WindowsPathOf(done)); }, limit);
}

bool HideOtherPorts(const TempFolder& scratch) {
  if (WinePrefix().empty()) return false;
  // For COM0 to COM256, each link that points into /dev, and each missing link whose fallback
  // /dev/ttyS(n-1) exists, is pointed at the empty folder. Only ports the simulator links stay
  // openable.
  const std::string script = JoinLines({
      "empty=" + ShellQuoted(AbsentPortTarget()),
      "links=" + ShellQuoted(WinePrefix() + "/dosdevices"),
      "mkdir -p \"$empty\"",
      "for n in $(seq 0 256); do",
      "  link=\"$links/com$n\"",
      "  if [ -L \"$link\" ]; then",
      "    case \"$(readlink \"$link\")\" in /dev/*) ln -sfn \"$empty\" \"$link\" ;; esac",
      // Wine opens /dev/ttyS(n-1) for a COMn without a link.
      "  elif [ -e \"/dev/ttyS$((n - 1))\" ]; then",
      "    ln -sfn \"$empty\" \"$link\"",
      "  fi",
      "done",
  });
  return RunShell(scratch, script, Milliseconds(15000));
}

WineSim::WineSim() : folder_("kr-wine-sim") {}

WineSim::~WineSim() {
  Stop();
}

bool WineSim::Start(int comNumber, const std::vector<std::string>& args, Milliseconds limit) {
  startError_.clear();
  if (running_) {
    startError_ = "already running";
    return false;
  }
  if (!folder_.Created() || WinePrefix().empty()) {
    startError_ = "no folder for the simulator, or WINEPREFIX is not set";
    return false;
  }
  com_ = comNumber;
  // exec keeps the shell's pid for timeout, so the pid written by "echo $$" is timeout's. timeout
  // ends a forgotten simulator after 1800 s.
  std::string command = "exec timeout -s TERM " + std::to_string(kSimLifetimeSeconds) + " " +
                        ShellQuoted(kSimBinary) + " --link " + ShellQuoted(ComLink(comNumber)) +
                        " --log " + ShellQuoted(folder_.UnixPath(kLogName)) + " --report " +
                        ShellQuoted(folder_.UnixPath(kReportName));
  for (const std::string& arg : args) command += " " + ShellQuoted(arg);
  // Output and errors go to one file; Start reads any "kr-sim:" text in it as a failed start.
  command += " > " + ShellQuoted(folder_.UnixPath(kStdoutName)) + " 2>&1\n";
  const std::string script =
      "echo $$ > " + ShellQuoted(folder_.UnixPath(kPidName)) + "\n" + command;
  if (!StartScript(folder_, "start.sh", script)) {
    startError_ = "could not start /bin/sh";
    return false;
  }
  // Set before the wait so that the Stop on the failure path below actually runs.
  running_ = true;
  bool ended = false;
  // Polls every 5 ms. A stop line or error output ends the wait as a failure; a "start slave="
  // line ends it as ready.
  const bool ready = WaitUntil(
      [&] {
        ended =
            !Reports("stop status=").empty() ||
            ReadWholeFile(folder_.WindowsPath(kStdoutName)).find("kr-sim:") != std::string::npos;
        return ended || !Reports("start slave=").empty();
      },
      limit, Milliseconds(5));
  if (ready && !ended) return true;
  startError_ = "kr-sim did not start: " + ReadWholeFile(folder_.WindowsPath(kStdoutName));
  Stop();
  return false;
}

bool WineSim::Stop(Milliseconds limit) {
  if (!running_) return true;
  // Cleared first, so a second call (e.g. from the destructor) returns at once. The script waits
  // up to 500 ticks of 20 ms for the stop line, then kills the whole process group.
  running_ = false;
  const std::string link = ShellQuoted(ComLink(com_));
  const std::string absent = ShellQuoted(AbsentPortTarget());
  const std::string stopped =
      "grep -q '^stop status=' " + ShellQuoted(folder_.UnixPath(kReportName));
  const std::string script = JoinLines({
      "pid=$(cat " + ShellQuoted(folder_.UnixPath(kPidName)) + ")",
      "kill \"$pid\" 2>/dev/null",
      // The last report line tells that kr-sim has ended; the process itself may linger as
      // an unreaped zombie for a while.
      "i=0",
      "while ! " + stopped + " && [ $i -lt " + kStopPatienceTicks + " ]; do",
      "  sleep 0.02",
      "  i=$((i + 1))",
      "done",
      // timeout runs kr-sim in a process group of its own: end both.
      stopped + " || kill -KILL -- \"-$pid\" 2>/dev/null",
      // kr-sim removes its link as it ends; a missing or dangling link would let Wine fall
      // back to its default device for the number.
      "if [ ! -e " + link + " ]; then",
      "  mkdir -p " + absent,
      "  ln -sfn " + absent + " " + link,
      "fi",
  });
  if (!RunShell(folder_, script, limit)) return false;
  // True only if the script finished within `limit` and the report shows the simulator stopped.
  return !Reports("stop status=").empty();
}

std::string WineSim::ReceivedBytes() const {
  return ReadWholeFile(folder_.WindowsPath(kLogName));
}

std::vector<std::string> WineSim::ReportLines() const {
  return Lines(ReadWholeFile(folder_.WindowsPath(kReportName)));
}

std::vector<std::string> WineSim::Reports(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& line : ReportLines()) {
    // rfind with position 0 matches only at the start of the line. Each call reads the report file
    // again.
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  }
  return found;
}

// Returns the first matching line, or empty if none appears within `limit`.
std::string WineSim::WaitForReport(const std::string& prefix, Milliseconds limit) const {
  std::string found;
  WaitUntil(
      [&] {
        const std::vector<std::string> lines = Reports(prefix);
        if (!lines.empty()) found = lines.front();
        return !found.empty();
      },
      limit, Milliseconds(5));
  return found;
}

}  // namespace kr::test
