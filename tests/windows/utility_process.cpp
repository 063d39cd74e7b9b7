/*
 * Drives a separate instance of the program from the test process. Start launches it and polls its
 * visible top-level windows until one carries the main dialog title; the other calls act on that
 * dialog handle, so Start must succeed first. Clicks and OK presses are posted, so the test never
 * blocks on a busy UI thread. Text asks for a control's text with a one-second timeout, while
 * StoredText and message box texts are read with InternalGetWindowText, which sends the window no
 * message. Message boxes are visible dialog-class windows of the same process other than the main
 * dialog.
 */
#include "utility_process.h"

#include <vector>

#include "app/dialog_ids.h"
#include "window_query.h"

namespace kr::test {
namespace {

#ifdef KR_UPGRADE_EXE_UNIX_PATH
// Empty when no path was defined at build time; Start then refuses at once.
constexpr char kProgram[] = KR_UPGRADE_EXE_UNIX_PATH;
#else
constexpr char kProgram[] = "";
#endif

constexpr auto kStartLimit = Milliseconds(30000);
constexpr auto kExitOnFailureLimit = Milliseconds(10000);
constexpr UINT kMessageLimitMs = 1000;

std::string Narrow(const std::wstring& text) {
  std::string narrow;
  // Each character at or above 0x80 becomes '?', so only ASCII text survives unchanged. A
  // non-ASCII title would be compared with question marks in its place.
  for (wchar_t c : text) narrow += c < 0x80 ? char(c) : '?';
  return narrow;
}

// Reads the text without a message to the window's thread, which may be busy.
std::string KeptText(HWND window) {
  wchar_t buffer[1024] = {};
  ::InternalGetWindowText(window, buffer, int(std::size(buffer)));
  return Narrow(buffer);
}

DWORD ProcessOf(HWND window) {
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  return process;
}

// EnumWindows lists only top-level windows. The search state travels through the LPARAM, and the
// callback returns TRUE so every window is visited. Invisible windows are left out.
std::vector<HWND> TopLevelWindowsOf(DWORD process) {
  struct Search {
    DWORD process;
    std::vector<HWND> found;
  } search{process, {}};
  ::EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        auto* search = reinterpret_cast<Search*>(context);
        if (ProcessOf(window) == search->process && ::IsWindowVisible(window))
          search->found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string StaticTexts(HWND window) {
  std::string joined;
  // Walks only direct children, from the first child through its siblings. Non-empty Static texts
  // are joined with '\n'; icon statics are skipped.
  for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (::lstrcmpiW(ClassName(child).c_str(), L"Static") != 0) continue;
    if ((Style(child) & SS_TYPEMASK) == SS_ICON) continue;
    const std::string text = KeptText(child);
    if (text.empty()) continue;
    if (!joined.empty()) joined += '\n';
    joined += text;
  }
  return joined;
}

}  // namespace

UtilityProcess::~UtilityProcess() {
  if (!process_) return;
  // The process is ended with exit code 99, and the destructor waits up to 10 s for it to end
  // before closing the handle.
  if (Running()) {
    ::TerminateProcess(process_, 99);
    ::WaitForSingleObject(process_, DWORD(kExitOnFailureLimit.count()));
  }
  ::CloseHandle(process_);
}

bool UtilityProcess::Start(const std::string& workFolder, std::string* error) {
  if (kProgram[0] == '\0') {
    *error = "the path of KrUpgrade.exe was not given at build time";
    return false;
  }
  // The Unix path is turned into its Z: form and quoted, so spaces in it survive.
  std::string commandLine = "\"" + WindowsPathOf(kProgram) + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workFolder.c_str(), &startup, &process)) {
    *error = commandLine + ": error " + std::to_string(::GetLastError());
    return false;
  }
  ::CloseHandle(process.hThread);
  process_ = process.hProcess;
  processId_ = process.dwProcessId;
  // Polls every 50 ms for up to 30 s. The wait stops early if the process ends, which leaves
  // dialog_ null and makes Start fail.
  WaitUntil(
      [&] {
        for (HWND window : TopLevelWindowsOf(processId_)) {
          if (KeptText(window) == KR_MAIN_DIALOG_TITLE) dialog_ = window;
        }
        return dialog_ != nullptr || !Running();
      },
      kStartLimit, Milliseconds(50));
  if (!dialog_) *error = "the dialog did not show";
  return dialog_ != nullptr;
}

// Posting returns at once; the click waits in the queue while a handler runs. The lParam carries
// the button's handle, as the button's own notification does.
void UtilityProcess::Click(int id) const {
  ::PostMessageA(dialog_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(dialog_, id)));
}

std::string UtilityProcess::Text(int id) const {
  char buffer[512] = {};
  DWORD_PTR copied = 0;
  // Gives up after a second, or at once if the window is hung, and then returns empty. copied is
  // the number of characters written without the null, and it sizes the result.
  if (!::SendMessageTimeoutA(::GetDlgItem(dialog_, id), WM_GETTEXT, sizeof buffer,
                             reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, kMessageLimitMs,
                             &copied)) {
    return std::string();
  }
  return std::string(buffer, copied);
}

std::string UtilityProcess::StoredText(int id) const {
  return KeptText(::GetDlgItem(dialog_, id));
}

bool UtilityProcess::Enabled(int id) const {
  return ::IsWindowEnabled(::GetDlgItem(dialog_, id)) != FALSE;
}

// Returns the first match in enumeration order. "#32770" is the window class of dialog boxes.
std::optional<MessageBoxSeen> UtilityProcess::FindMessageBox() const {
  for (HWND window : TopLevelWindowsOf(processId_)) {
    if (window == dialog_ || ClassName(window) != L"#32770") continue;
    return MessageBoxSeen{window, ::GetWindow(window, GW_OWNER), KeptText(window),
                          StaticTexts(window)};
  }
  return std::nullopt;
}

// Polls every 20 ms, and stops early if the program ends.
std::optional<MessageBoxSeen> UtilityProcess::WaitForMessageBox(Milliseconds limit) const {
  std::optional<MessageBoxSeen> box;
  WaitUntil(
      [&] {
        box = FindMessageBox();
        return box.has_value() || !Running();
      },
      limit, Milliseconds(20));
  return box;
}

// Posts an IDOK click as the button itself would; only the box handle is needed.
void UtilityProcess::Dismiss(const MessageBoxSeen& box) {
  ::PostMessageA(box.window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(box.window, IDOK)));
}

// nullopt when there is no process, or when it is still running after `limit`.
std::optional<DWORD> UtilityProcess::WaitExit(Milliseconds limit) {
  if (!process_ || ::WaitForSingleObject(process_, DWORD(limit.count())) != WAIT_OBJECT_0)
    return std::nullopt;
  DWORD status = 0;
  ::GetExitCodeProcess(process_, &status);
  return status;
}

bool UtilityProcess::Running() const {
  // A zero-timeout wait returns WAIT_TIMEOUT only while the process has not ended.
  return process_ && ::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

}  // namespace kr::test
