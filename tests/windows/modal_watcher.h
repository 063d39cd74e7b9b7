// Watches for modal windows of this process (message boxes, the About box) from a thread of
// its own, records each one and dismisses it with OK, so no test ever blocks on one.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kr::test {

struct SeenWindow {
  HWND window;
  HWND owner;
  std::wstring caption;
  std::wstring text;  // the static texts, joined by '\n'
};

class ModalWatcher {
 public:
  // `onAppear` runs on the watcher's thread for each new window, before it is dismissed.
  explicit ModalWatcher(std::function<void(HWND)> onAppear = {});
  ~ModalWatcher();
  ModalWatcher(const ModalWatcher&) = delete;
  ModalWatcher& operator=(const ModalWatcher&) = delete;

  std::vector<SeenWindow> Seen() const;

 private:
  void Watch();
  void Handle(HWND window);

  std::function<void(HWND)> onAppear_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<SeenWindow> seen_;
  std::set<HWND> handled_;
  std::thread thread_;
};

}  // namespace kr::test
