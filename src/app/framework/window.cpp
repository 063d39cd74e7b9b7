/*
 * Forwards each operation to the matching Win32 call on the attached handle and turns BOOL results
 * into bool; ControlId answers 0 itself when no handle is attached.
 */
#include "app/framework/window.h"

namespace kr::ui {

bool Window::EnableWindow(bool enable) const {
  return ::EnableWindow(hwnd_, enable ? TRUE : FALSE) != FALSE;
}

bool Window::IsWindowEnabled() const {
  return ::IsWindowEnabled(hwnd_) != FALSE;
}

LRESULT Window::Send(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessageW(hwnd_, message, wParam, lParam);
}

int Window::ControlId() const {
  return hwnd_ ? ::GetDlgCtrlID(hwnd_) : 0;
}

}  // namespace kr::ui
