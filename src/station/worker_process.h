// The station's handle on one worker process: started with the worker's arguments, its
// lines read by a thread of its own into the queue every worker shares, messages sent to it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "station/child_process.h"
#include "station/worker_protocol.h"

namespace kr::station {

// A line from a worker, or the end of its output.
struct WorkerLine {
  size_t port;  // the worker's place in the station's list of ports
  bool ended;
  std::string text;
};

// The lines of every worker, in the order they came.
class LineQueue {
 public:
  void Push(WorkerLine line);
  // The next line; false when none came within `wait`.
  bool Pop(WorkerLine& line, std::chrono::milliseconds wait);

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<WorkerLine> lines_;
};

class WorkerProcess {
 public:
  WorkerProcess(size_t port, LineQueue& lines) : port_(port), lines_(lines) {}
  // Waits for the reading thread, whose worker has ended by then.
  ~WorkerProcess();
  WorkerProcess(const WorkerProcess&) = delete;
  WorkerProcess& operator=(const WorkerProcess&) = delete;

  bool Start(const std::vector<std::string>& arguments, std::string& error);
  // False when the worker no longer reads.
  bool Send(const protocol::StationMessage& message);
  // Once its output has ended: waits for it to end and returns its exit status.
  int Reap();
  long Id() const { return process_.Id(); }

 private:
  size_t port_;
  LineQueue& lines_;
  ChildProcess process_;
  std::thread reader_;
};

}  // namespace kr::station
