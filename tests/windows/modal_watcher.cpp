#include "modal_watcher.h"

#include <chrono>

#include "app/dialog_ids.h"
#include "window_query.h"

namespace kr::test {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(10);

// Reads the text without sending the window a message: the thread that owns it may be the one
// waiting for this watcher to stop.
std::wstring StoredText(HWND window) {
  wchar_t buffer[1024] = {};
  ::InternalGetWindowText(window, buffer, int(std::size(buffer)));
  return buffer;
}

std::wstring StaticTexts(HWND window) {
  std::wstring joined;
  for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (::lstrcmpiW(ClassName(child).c_str(), L"Static") != 0) continue;
    if ((Style(child) & SS_TYPEMASK) == SS_ICON) continue;
    const std::wstring text = StoredText(child);
    if (text.empty()) continue;
    if (!joined.empty()) joined += L'\n';
    joined += text;
  }
  return joined;
}

// A visible dialog-class window of this process that is not the main dialog.
bool IsModalCandidate(HWND window) {
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (process != ::GetCurrentProcessId() || !::IsWindowVisible(window)) return false;
  if (ClassName(window) != L"#32770") return false;
  return StoredText(window) != L"" KR_MAIN_DIALOG_TITLE;
}

}  // namespace

ModalWatcher::ModalWatcher(std::function<void(HWND)> onAppear)
    : onAppear_(std::move(onAppear)), thread_([this] { Watch(); }) {}

ModalWatcher::~ModalWatcher() {
  stop_ = true;
  thread_.join();
}

std::vector<SeenWindow> ModalWatcher::Seen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return seen_;
}

void ModalWatcher::Watch() {
  while (!stop_) {
    std::vector<HWND> found;
    ::EnumWindows(
        [](HWND window, LPARAM list) -> BOOL {
          if (IsModalCandidate(window))
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    for (HWND window : found) Handle(window);
    // Forget windows that are gone, so a reused handle counts as new.
    for (auto it = handled_.begin(); it != handled_.end();) {
      it = ::IsWindow(*it) ? std::next(it) : handled_.erase(it);
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

void ModalWatcher::Handle(HWND window) {
  if (!handled_.insert(window).second) return;
  SeenWindow seen{window, ::GetWindow(window, GW_OWNER), StoredText(window), StaticTexts(window)};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.push_back(seen);
  }
  if (onAppear_) onAppear_(window);
  ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(window, IDOK)));
}

}  // namespace kr::test
