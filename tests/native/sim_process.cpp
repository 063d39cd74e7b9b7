/*
 * Launches the simulator binary in a fresh temporary folder and hands it paths inside that folder
 * for its port link, its received-byte log and its event report; its stdout goes to a file there
 * as well. Start spawns the child, then polls until the first stdout line names a slave path and
 * the link already resolves to it. The log and report queries reread their files from disk on
 * every call, so they show whatever the child has written so far. Running reaps the child without
 * blocking and caches its decoded exit status, which WaitExit and Stop then return. The destructor
 * stops the child before it deletes the folder.
 */
#include "sim_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace kr::testing {
namespace {

using Clock = std::chrono::steady_clock;
// Every polling loop below sleeps this long between checks.
constexpr auto kPollStep = std::chrono::milliseconds(5);

const char kLogName[] = "bytes.log";
const char kReportName[] = "report.txt";
const char kStdoutName[] = "stdout.txt";

std::string DefaultBinary() {
#ifdef KR_SIM_PATH
  return KR_SIM_PATH;
#else
  return "kr-sim";
#endif
}

// Maps a waitpid status to one integer. Exit code 3 gives 3, death by SIGTERM (15) gives 143 and
// SIGKILL (9) gives 137; a status that is neither, such as a stopped child, gives -1.
int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// True only when `link` is a symbolic link whose target text equals `target` exactly. readlink
// adds no terminating zero, so the returned length bounds the string. A missing link (-1) or an
// empty result counts as false.
bool LinkPointsAt(const std::string& link, const std::string& target) {
  char buffer[512];
  const ssize_t length = readlink(link.c_str(), buffer, sizeof buffer - 1);
  return length > 0 && std::string(buffer, static_cast<size_t>(length)) == target;
}

}  // namespace

SimProcess::~SimProcess() {
  Stop();
  // Skipped when Start never created a folder. Removal errors are ignored so the destructor never
  // throws.
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

// Reads the whole named file from the folder as raw bytes. A file the child has not created yet
// gives an empty string, which the wait loops treat as "nothing yet".
std::string SimProcess::ReadFile(const std::string& name) const {
  std::ifstream file(folder_ + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool SimProcess::Start(const SimLaunch& launch, std::chrono::milliseconds timeout) {
  // Refuses a second start while a child is still tracked.
  if (pid_ > 0) return false;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kr-sim-test-XXXXXX";
  // mkdtemp replaces the XXXXXX in place inside pattern's buffer, so pattern then holds the path
  // of the folder it created.
  if (mkdtemp(pattern.data()) == nullptr) return false;
  folder_ = pattern;
  link_ = launch.link.empty() ? folder_ + "/port" : launch.link;

  std::vector<std::string> args = {launch.binary.empty() ? DefaultBinary() : launch.binary,
                                   "--link",
                                   link_,
                                   "--log",
                                   folder_ + "/" + kLogName,
                                   "--report",
                                   folder_ + "/" + kReportName};
  args.insert(args.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> argv;
  // argv points into the strings held by args, which must stay alive until posix_spawn has used
  // them.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const std::string stdout_path = folder_ + "/" + kStdoutName;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only stdout is redirected, to a fresh file in the folder; that file is how Start learns the
  // slave path.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdout_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn may have written pid_ even though it failed, so pid_ is reset. The folder stays
  // and the destructor removes it.
  if (rc != 0) {
    pid_ = -1;
    return false;
  }

  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    // The first complete stdout line is taken as the slave path. Start succeeds only once the link
    // resolves to that path, so callers can open the link at once.
    const std::string out = ReadFile(kStdoutName);
    const size_t newline = out.find('\n');
    if (newline != std::string::npos) {
      slave_ = out.substr(0, newline);
      if (LinkPointsAt(link_, slave_)) return true;
    }
    // A child that exits early is reaped here, and Start fails without waiting out the timeout.
    if (!Running()) return false;
    std::this_thread::sleep_for(kPollStep);
  }
  // On time-out the child is stopped, so nothing is left running.
  Stop();
  return false;
}

std::string SimProcess::ReceivedBytes() const {
  return ReadFile(kLogName);
}

std::vector<std::string> SimProcess::ReportLines() const {
  std::vector<std::string> lines;
  std::istringstream text(ReadFile(kReportName));
  std::string line;
  while (std::getline(text, line)) lines.push_back(line);
  return lines;
}

std::string SimProcess::WaitForReport(const std::string& prefix,
                                      std::chrono::milliseconds timeout) const {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    for (const std::string& line : ReportLines()) {
      // rfind from position 0 can only match at the start, so this is a prefix test; an empty
      // prefix matches the first line.
      if (line.rfind(prefix, 0) == 0) return line;
    }
    // The report is scanned once before the deadline is checked, so a zero timeout still finds a
    // line that is already written.
    if (Clock::now() >= deadline) return std::string();
    std::this_thread::sleep_for(kPollStep);
  }
}

bool SimProcess::WaitForReceived(size_t count, std::chrono::milliseconds timeout) const {
  const auto deadline = Clock::now() + timeout;
  while (ReceivedBytes().size() < count) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollStep);
  }
  return true;
}

bool SimProcess::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  // WNOHANG makes this a non-blocking check. Once the child is reaped, pid_ is cleared, so later
  // calls return false and status_ keeps the exit status.
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = DecodeStatus(status);
    pid_ = -1;
    return false;
  }
  return true;
}

int SimProcess::WaitExit(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Running()) {
    if (Clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(kPollStep);
  }
  return status_;
}

int SimProcess::Stop(std::chrono::milliseconds timeout) {
  // When the child has already ended or never started, the cached status is returned; that is -1
  // if nothing ever ran.
  if (!Running()) return status_;
  kill(pid_, SIGTERM);
  // A child that is still alive when the SIGTERM wait times out is killed, and the second wait
  // then normally reports 137.
  if (WaitExit(timeout) >= 0) return status_;
  kill(pid_, SIGKILL);
  return WaitExit(timeout);
}

}  // namespace kr::testing
