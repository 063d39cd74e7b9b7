// The Win32 dialog host: every call finds the main dialog by its title among the windows of
// this process, as code outside the dialog always does, and acts on it through user32.
#include "app/win32_dialog_host.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "app/bound_controls.h"
#include "app/dialog_ids.h"
#include "app/framework/keep_alive.h"

namespace kr {
namespace {

// The top-level window of this process titled as the main dialog. Another copy of the
// program has a dialog of the same title; it is never the one meant.
HWND FindDialog() {
  struct Search {
    DWORD process;
    HWND found;
  } search{::GetCurrentProcessId(), nullptr};
  ::EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto& search = *reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        if (owner != search.process) return TRUE;
        char title[sizeof KR_MAIN_DIALOG_TITLE + 1] = {};
        ::GetWindowTextA(window, title, int(sizeof title));
        if (std::strcmp(title, KR_MAIN_DIALOG_TITLE) != 0) return TRUE;
        search.found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

class Win32Host final : public platform::DialogHost {
 public:
  // Painted at once, without taking input: a handler that talks to the device keeps the
  // message loop waiting, and its progress must still show.
  void SetControlText(int id, const std::string& text) override {
    HWND dialog = FindDialog();
    ::SetDlgItemTextA(dialog, id, text.c_str());
    ::UpdateWindow(::GetDlgItem(dialog, id));
  }

  std::string GetControlText(int id, size_t room) override {
    std::vector<char> buffer(room + 1, '\0');
    const UINT copied = ::GetDlgItemTextA(FindDialog(), id, buffer.data(), int(buffer.size()));
    return std::string(buffer.data(), copied);
  }

  // Bound controls through their window objects; the others looked up on the dialog.
  void EnableControl(int id, bool enable) override {
    if (ui::Window* bound = BoundControl(id)) {
      bound->EnableWindow(enable);
    } else {
      ::EnableWindow(::GetDlgItem(FindDialog(), id), enable ? TRUE : FALSE);
    }
  }

  bool IsChecked(int id) override { return ::IsDlgButtonChecked(FindDialog(), id) == BST_CHECKED; }

  int ComListSelection() override {
    const LRESULT index = ::SendDlgItemMessageA(FindDialog(), IDC_COM_LIST, CB_GETCURSEL, 0, 0);
    return index == CB_ERR ? -1 : int(index);
  }

  void ShowMessage(const std::string& text, const char* caption,
                   platform::MessageOwner owner) override {
    HWND ownerWindow = owner == platform::MessageOwner::kNone ? nullptr : FindDialog();
    ::MessageBoxA(ownerWindow, text.c_str(), caption, MB_OK);
  }

  // Painting and the messages other programs send; no input, no posted commands.
  void KeepAlive() override { ui::ProcessPaintAndSentMessages(); }
};

}  // namespace

platform::DialogHost& Win32DialogHost() {
  static Win32Host host;
  return host;
}

}  // namespace kr
