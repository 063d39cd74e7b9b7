// A worker process of the station: started with its standard input and output on pipes,
// talked to a line at a time. One implementation per operating system.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kr::station {

class ChildProcess {
 public:
  ChildProcess();
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `arguments[0]` with the rest as its arguments. Its standard error stays ours.
  bool Start(const std::vector<std::string>& arguments, std::string& error);
  // Reads one line of its output, without the line end; false at its end.
  bool ReadLine(std::string& line);
  // Writes one line to its input; false when it no longer reads.
  bool WriteLine(const std::string& line);
  // Waits for it to end; its exit status (128 + the signal when a signal ended it).
  int Wait();
  // Its process id, as the operating system names it.
  long Id() const;

 private:
  struct Handles;
  std::unique_ptr<Handles> handles_;
  std::string pending_;  // read but not yet a whole line
};

}  // namespace kr::station
