#include "cli_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace kr::testing {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

CliProcess::~CliProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    Wait(std::chrono::milliseconds(5000));
  }
  if (!outPath_.empty()) std::remove(outPath_.c_str());
  if (!errPath_.empty()) std::remove(errPath_.c_str());
}

bool CliProcess::Start(const std::vector<std::string>& args, const std::string& folder) {
  char outPattern[] = "/tmp/kr-cli-out-XXXXXX";
  char errPattern[] = "/tmp/kr-cli-err-XXXXXX";
  const int out = ::mkstemp(outPattern);
  const int err = ::mkstemp(errPattern);
  if (out < 0 || err < 0) return false;
  outPath_ = outPattern;
  errPath_ = errPattern;
  std::vector<std::string> all = {KR_UPGRADE_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    const int input = ::open("/dev/null", O_RDONLY);
    ::dup2(input, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out);
  ::close(err);
  return pid_ > 0;
}

void CliProcess::Signal(int signal) const {
  if (pid_ > 0) ::kill(pid_, signal);
}

int CliProcess::Wait(std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (pid_ > 0) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() >= until) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

std::string CliProcess::Out() const {
  return ReadAll(outPath_);
}

std::string CliProcess::Err() const {
  return ReadAll(errPath_);
}

CliRun RunCli(const std::vector<std::string>& args, const std::string& folder,
              std::chrono::milliseconds limit) {
  CliProcess process;
  if (!process.Start(args, folder)) return {-1, "", "cannot start kr-upgrade"};
  const int status = process.Wait(limit);
  return {status, process.Out(), process.Err()};
}

bool Until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::vector<long> KrUpgradeProcesses() {
  std::vector<long> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream cmdline(entry.path() / "cmdline");
    std::string program;
    if (std::getline(cmdline, program, '\0') && program == KR_UPGRADE_PATH)
      found.push_back(std::stol(name));
  }
  return found;
}

bool ProcessEnded(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return true;
  const size_t state = text.rfind(')');
  return state == std::string::npos || text.substr(state + 2, 1) == "Z";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace kr::testing
