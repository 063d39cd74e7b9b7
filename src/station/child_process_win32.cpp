/*
 * Runs a worker process on Windows with its standard input and output on anonymous pipes. Start
 * builds one command line from the quoted arguments and hands the child its pipe ends. ReadLine
 * buffers reads in pending_ and hands out whole lines through TakeLine. The destructor closes our
 * pipe ends before waiting, and Wait closes the process handle, so each runs once per child.
 */
#include <windows.h>

#include "station/child_process.h"
#include "station/take_line.h"

namespace kr::station {
namespace {

// One argument as the C runtime of the child splits its command line.
std::string Quoted(const std::string& argument) {
  // A non-empty argument with no space, tab or quote goes through unquoted. An empty one becomes
  // "".
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string text = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count literally unless a quote follows. Then they are doubled, and one more
    // escapes the quote: say "hi" becomes "say \"hi\"".
    text.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    text += c;
  }
  text.append(backslashes * 2, '\\');
  return text + "\"";
}

}  // namespace

struct ChildProcess::Handles {
  HANDLE process = nullptr;
  HANDLE input = nullptr;   // its standard input, our end
  HANDLE output = nullptr;  // its standard output, our end
};

ChildProcess::ChildProcess() : handles_(std::make_unique<Handles>()) {}

ChildProcess::~ChildProcess() {
  if (handles_->input) ::CloseHandle(handles_->input);
  if (handles_->output) ::CloseHandle(handles_->output);
  // Our ends are closed before the wait, so a child that reads its input to the end sees it end.
  if (handles_->process) Wait();
}

bool ChildProcess::Start(const std::vector<std::string>& arguments, std::string& error) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE childIn = nullptr, ourIn = nullptr, ourOut = nullptr, childOut = nullptr;
  // Both pipes are made inheritable so the child can receive its ends. Our two ends then have that
  // flag removed, so the child holds neither.
  if (!::CreatePipe(&childIn, &ourIn, &inherit, 0) ||
      !::CreatePipe(&ourOut, &childOut, &inherit, 0)) {
    error = "cannot make pipes";
    return false;
  }
  ::SetHandleInformation(ourIn, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(ourOut, HANDLE_FLAG_INHERIT, 0);
  std::string commandLine;
  for (const std::string& argument : arguments)
    commandLine += (commandLine.empty() ? "" : " ") + Quoted(argument);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childIn;
  startup.hStdOutput = childOut;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  // Inheritance is on so the child gets the handles named in the startup record.
  const BOOL started = ::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
  ::CloseHandle(childIn);
  ::CloseHandle(childOut);
  // The child's ends were closed above whether or not it started. Once the child exits, no writer
  // remains and our reads end.
  if (!started) {
    ::CloseHandle(ourIn);
    ::CloseHandle(ourOut);
    error = "cannot start " + arguments[0];
    return false;
  }
  ::CloseHandle(process.hThread);
  handles_->process = process.hProcess;
  handles_->input = ourIn;
  handles_->output = ourOut;
  return true;
}

bool ChildProcess::ReadLine(std::string& line) {
  for (;;) {
    if (TakeLine(pending_, line)) return true;
    char buffer[4096];
    DWORD got = 0;
    // A failed read, or one returning nothing, ends reading. This happens once the child has
    // closed its output.
    if (!::ReadFile(handles_->output, buffer, sizeof buffer, &got, nullptr) || got == 0)
      return false;
    pending_.append(buffer, got);
  }
}

bool ChildProcess::WriteLine(const std::string& line) {
  const std::string text = line + "\n";
  DWORD put = 0;
  return ::WriteFile(handles_->input, text.data(), DWORD(text.size()), &put, nullptr) &&
         put == text.size();
}

long ChildProcess::Id() const {
  // Without a process the id is -1.
  return handles_->process ? long(::GetProcessId(handles_->process)) : -1;
}

// Waits without a time limit. The exit code is returned as the process left it, with no signal
// mapping.
int ChildProcess::Wait() {
  if (!handles_->process) return -1;
  ::WaitForSingleObject(handles_->process, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(handles_->process, &status);
  ::CloseHandle(handles_->process);
  handles_->process = nullptr;
  return int(status);
}

}  // namespace kr::station
