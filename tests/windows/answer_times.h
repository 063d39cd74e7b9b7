// How quickly a window answers messages sent to it from another thread or program: every
// SendMessageTimeout is timed, and the verdict tolerates what a loaded machine does now and
// then (a process stalled for 50 to 100 ms) while failing on a window that stops answering.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace kr::test {

// An answer must come within this long.
constexpr long kAnswerBoundMs = 100;

class AnswerTimes {
 public:
  // Sends `message` to `window` and waits at most a second for the answer, timing it. False
  // when no answer came.
  bool Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* result);

  size_t Calls() const { return times_.size(); }
  size_t Slow() const;
  // Median, 99th percentile and slowest answer in milliseconds, and how many were slow.
  std::string Figures() const;
  // No call went unanswered and at most two took longer than kAnswerBoundMs: a window that
  // waits for its device instead of answering fails by many (every wait of a busy exchange
  // holds a caller for 200 ms or more), a briefly stalled machine by one or two.
  bool WithinBound() const;

 private:
  std::vector<long> times_;
  size_t unanswered_ = 0;
};

// Calls `ask` again and again on a thread of its own until Stop() (or destruction), as
// another program watching the window would.
class Asker {
 public:
  explicit Asker(std::function<void()> ask);
  ~Asker();
  Asker(const Asker&) = delete;
  Asker& operator=(const Asker&) = delete;
  void Stop();

 private:
  std::function<void()> ask_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace kr::test
