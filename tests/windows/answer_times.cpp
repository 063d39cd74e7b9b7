/*
 * Times each SendMessageTimeoutW call, keeping every duration and a count of calls left
 * unanswered; Slow, Figures and WithinBound judge from those records. Asker repeats one question
 * on its own thread with a 2 ms pause between rounds. Its Stop sets the flag, pumps the calling
 * thread's messages until the loop reports it has finished, and only then joins.
 */
#include "answer_times.h"

#include <algorithm>
#include <chrono>

namespace kr::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr UINT kGiveUpMs = 1000;
constexpr size_t kSlowAllowed = 5;
constexpr auto kPause = std::chrono::milliseconds(2);

long Percentile(std::vector<long> sorted, double share) {
  if (sorted.empty()) return 0;
  std::sort(sorted.begin(), sorted.end());
  // The index is share times (n - 1), truncated: with 10 times, 0.5 picks index 4, 0.99 picks 8
  // and 1.0 picks 9, the slowest.
  return sorted[size_t(share * double(sorted.size() - 1))];
}

}  // namespace

bool AnswerTimes::Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* result) {
  const auto start = Clock::now();
  const bool answered =
      ::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kGiveUpMs, result) != 0;
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  // A timed-out call is recorded too, at about kGiveUpMs, so it also counts as slow.
  times_.push_back(long(took.count()));
  if (!answered) ++unanswered_;
  return answered;
}

size_t AnswerTimes::Slow() const {
  return size_t(
      std::count_if(times_.begin(), times_.end(), [](long ms) { return ms > kAnswerBoundMs; }));
}

std::string AnswerTimes::Figures() const {
  return std::to_string(Calls()) + " calls: median " + std::to_string(Percentile(times_, 0.5)) +
         " ms, 99th percentile " + std::to_string(Percentile(times_, 0.99)) + " ms, slowest " +
         std::to_string(Percentile(times_, 1.0)) + " ms, " + std::to_string(Slow()) + " over " +
         std::to_string(kAnswerBoundMs) + " ms, " + std::to_string(unanswered_) + " unanswered";
}

bool AnswerTimes::WithinBound() const {
  // An empty record fails, because no calls prove nothing.
  return !times_.empty() && unanswered_ == 0 && Slow() <= kSlowAllowed;
}

Asker::Asker(std::function<void()> ask)
    : ask_(std::move(ask)), thread_([this] {
        while (!stop_) {
          ask_();
          std::this_thread::sleep_for(kPause);
        }
        finished_ = true;
      }) {}

Asker::~Asker() {
  Stop();
}

// The question in flight may be waiting for a window of this very thread: this thread
// answers while the asker finishes.
void Asker::Stop() {
  stop_ = true;
  while (thread_.joinable() && !finished_) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (thread_.joinable()) thread_.join();
}

}  // namespace kr::test
