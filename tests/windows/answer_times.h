// How quickly a window answers messages sent to it from another thread or program: every
// SendMessageTimeout is timed, and the verdict tolerates what a loaded machine does now and
// then (a process stalled for a few hundred milliseconds) while failing on a window that
// stops answering.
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
  // No call went unanswered within a second, and at most five took longer than
  // kAnswerBoundMs. A window that waits for its device instead of answering fails by many
  // (every such wait holds a caller for 200 ms to over a second: a whole upload gives a dozen
  // or more); a loaded machine stalls a process for 100 to 400 ms now and then, which makes
  // one call slow (twice in some 4,000 calls at worst here).
  bool WithinBound() const;

 private:
  std::vector<long> times_;
  size_t unanswered_ = 0;
};

// Calls `ask` again and again on a thread of its own until Stop() (or destruction), as
// another program watching the window would. Stop() lets the calling thread answer its own
// windows' messages until the last question is over.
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
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

}  // namespace kr::test
