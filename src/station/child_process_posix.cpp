/*
 * Runs a worker process on POSIX with its standard input and output on pipes. Start must succeed
 * before ReadLine, WriteLine or Wait. ReadLine buffers raw reads in pending_ and hands out whole
 * lines through TakeLine. The destructor closes both of our pipe ends and then reaps the child.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "station/child_process.h"
#include "station/take_line.h"

namespace kr::station {

struct ChildProcess::Handles {
  pid_t pid = -1;
  int input = -1;   // its standard input, our end
  int output = -1;  // its standard output, our end
};

ChildProcess::ChildProcess() : handles_(std::make_unique<Handles>()) {}

ChildProcess::~ChildProcess() {
  // Closing our write end first lets a child that reads its input to the end see that end and
  // exit, so the Wait below can return.
  if (handles_->input >= 0) ::close(handles_->input);
  if (handles_->output >= 0) ::close(handles_->output);
  if (handles_->pid > 0) Wait();
}

bool ChildProcess::Start(const std::vector<std::string>& arguments, std::string& error) {
  int toChild[2], fromChild[2];
  // O_CLOEXEC keeps these ends out of the exec'd child. dup2 clears the flag on the copies, so
  // only stdin and stdout survive execv.
  if (::pipe2(toChild, O_CLOEXEC) != 0) return error = "pipe failed", false;
  if (::pipe2(fromChild, O_CLOEXEC) != 0) {
    ::close(toChild[0]);
    ::close(toChild[1]);
    return error = "pipe failed", false;
  }
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  // In the child, a failed execv ends it with status 127, which Wait then returns.
  if (pid == 0) {
    ::dup2(toChild[0], STDIN_FILENO);
    ::dup2(fromChild[1], STDOUT_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(toChild[0]);
  ::close(fromChild[1]);
  // The child's ends were already closed above whether or not fork worked. Here only ours remain
  // to close.
  if (pid < 0) {
    ::close(toChild[1]);
    ::close(fromChild[0]);
    return error = "fork failed", false;
  }
  handles_->pid = pid;
  handles_->input = toChild[1];
  handles_->output = fromChild[0];
  return true;
}

bool ChildProcess::ReadLine(std::string& line) {
  for (;;) {
    // A line left over from an earlier read that held several is returned before reading again.
    if (TakeLine(pending_, line)) return true;
    char buffer[4096];
    const ssize_t got = ::read(handles_->output, buffer, sizeof buffer);
    if (got > 0) {
      pending_.append(buffer, size_t(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
}

bool ChildProcess::WriteLine(const std::string& line) {
  const std::string text = line + "\n";
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = ::write(handles_->input, text.data() + done, text.size() - done);
    if (put > 0) {
      done += size_t(put);
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

long ChildProcess::Id() const {
  return long(handles_->pid);
}

int ChildProcess::Wait() {
  if (handles_->pid <= 0) return -1;
  int status = 0;
  while (::waitpid(handles_->pid, &status, 0) < 0 && errno == EINTR) {
  }
  handles_->pid = -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A signal becomes 128 plus its number: SIGKILL (9) gives 137.
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

}  // namespace kr::station
