/*
 * Gathers every worker's output into one shared queue: each WorkerProcess starts its child and a
 * reader thread that pushes each line tagged with the port's index, then one ended marker. The
 * station pops lines with a timeout and sends messages straight to the child, and Reap joins the
 * reader before waiting for the exit status.
 */
#include "station/worker_process.h"

namespace kr::station {

void LineQueue::Push(WorkerLine line) {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.push_back(std::move(line));
  ready_.notify_one();
}

bool LineQueue::Pop(WorkerLine& line, std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!ready_.wait_for(lock, wait, [this] { return !lines_.empty(); })) return false;
  line = std::move(lines_.front());
  lines_.pop_front();
  return true;
}

WorkerProcess::~WorkerProcess() {
  if (reader_.joinable()) reader_.join();
}

bool WorkerProcess::Start(const std::vector<std::string>& arguments, std::string& error) {
  if (!process_.Start(arguments, error)) return false;
  reader_ = std::thread([this] {
    std::string line;
    while (process_.ReadLine(line)) lines_.Push({port_, false, line});
    lines_.Push({port_, true, {}});
  });
  return true;
}

bool WorkerProcess::Send(const protocol::StationMessage& message) {
  return process_.WriteLine(protocol::Encode(message));
}

int WorkerProcess::Reap() {
  if (reader_.joinable()) reader_.join();
  return process_.Wait();
}

}  // namespace kr::station
