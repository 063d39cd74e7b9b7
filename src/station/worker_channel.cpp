#include "station/worker_channel.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "station/take_line.h"

namespace kr::station {
namespace {

// Reads one line of `in` into `line` (without its line end); false at the end of the input.
bool ReadLine(std::FILE* in, std::string& pending, std::string& line) {
  char buffer[512];
  while (!TakeLine(pending, line)) {
    if (!std::fgets(buffer, sizeof buffer, in)) {
      if (pending.empty()) return false;
      line.swap(pending);  // a last line without its line end
      pending.clear();
      return true;
    }
    pending += buffer;
  }
  return true;
}

}  // namespace

struct WorkerChannel::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<protocol::StationMessage> answers;
  bool stop = false;
  bool finish = false;
  bool held = false;
  bool gone = false;

  // Runs on the reading thread until `in` ends; never touches the channel itself.
  void Read(std::FILE* in) {
    std::string pending, line, error;
    while (ReadLine(in, pending, line)) {
      const std::optional<protocol::StationMessage> message =
          protocol::DecodeStationMessage(line, error);
      if (!message) {
        std::fprintf(stderr, "kr-upgrade worker: from the station: %s\n", error.c_str());
        continue;
      }
      std::lock_guard<std::mutex> lock(mutex);
      if (std::holds_alternative<protocol::Stop>(*message))
        stop = true;
      else if (std::holds_alternative<protocol::Finish>(*message))
        finish = true;
      else if (const auto* hold = std::get_if<protocol::Hold>(&*message))
        held = hold->held;
      else
        answers.push_back(*message);
      changed.notify_all();
    }
    std::fclose(in);
    std::lock_guard<std::mutex> lock(mutex);
    stop = true;  // the station has gone
    gone = true;
    changed.notify_all();
  }
};

WorkerChannel::WorkerChannel(std::FILE* in, std::FILE* out)
    : shared_(std::make_shared<Shared>()), out_(out) {
  // Never joined: it may sit in a read when the worker ends, and the process ending ends it.
  std::thread([shared = shared_, in] { shared->Read(in); }).detach();
}

WorkerChannel::~WorkerChannel() = default;

bool WorkerChannel::Send(const protocol::WorkerMessage& message) {
  const std::string line = protocol::Encode(message) + "\n";
  return std::fwrite(line.data(), 1, line.size(), out_) == line.size() && std::fflush(out_) == 0;
}

bool WorkerChannel::StopRequested() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->stop;
}

bool WorkerChannel::FinishRequested() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->stop || shared_->finish;
}

bool WorkerChannel::AwaitGo() {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  shared_->changed.wait(lock,
                        [this] { return !shared_->held || shared_->stop || shared_->finish; });
  return !shared_->stop && !shared_->finish;
}

std::optional<protocol::StationMessage> WorkerChannel::AwaitAnswer() {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  shared_->changed.wait(lock, [this] { return !shared_->answers.empty() || shared_->gone; });
  if (shared_->answers.empty()) return std::nullopt;
  const protocol::StationMessage answer = shared_->answers.front();
  shared_->answers.pop_front();
  return answer;
}

}  // namespace kr::station
