// A window object: a handle to an existing window with the few operations the program
// needs. Attaching does not take ownership; the window belongs to its dialog.
#pragma once

#include <windows.h>

namespace kr::ui {

class Window {
 public:
  void Attach(HWND hwnd) { hwnd_ = hwnd; }
  HWND Handle() const { return hwnd_; }

  // Enables or disables the window; true when it was disabled before, as Win32 reports.
  bool EnableWindow(bool enable = true) const;
  bool IsWindowEnabled() const;
  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  // The control identifier, 0 when nothing is attached.
  int ControlId() const;

 private:
  HWND hwnd_ = nullptr;
};

}  // namespace kr::ui
