#include "app/framework/dialog.h"

#include "app/framework/keep_alive.h"

namespace kr::ui {

Dialog::Dialog(int templateId, HWND parent) : templateId_(templateId), parent_(parent) {}

INT_PTR Dialog::DoModal() {
  return ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId_), parent_,
                           &Dialog::DialogProc, reinterpret_cast<LPARAM>(this));
}

HWND Dialog::CreateModeless() {
  return ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId_), parent_,
                              &Dialog::DialogProc, reinterpret_cast<LPARAM>(this));
}

void Dialog::DestroyWindow() {
  if (hwnd_) ::DestroyWindow(hwnd_);
}

void Dialog::EndDialog(INT_PTR result) {
  ::EndDialog(hwnd_, result);
}

BOOL Dialog::OnInitDialog() {
  DoDataExchange();
  return TRUE;
}

INT_PTR CALLBACK Dialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<Dialog*>(lParam);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, lParam);
    dialog->hwnd_ = hwnd;
    return dialog->OnInitDialog();
  }
  auto* dialog = reinterpret_cast<Dialog*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!dialog) return FALSE;  // messages before WM_INITDIALOG, such as WM_SETFONT
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    dialog->hwnd_ = nullptr;
    return FALSE;
  }
  // A command sent from outside while a handler keeps the window alive would start a second
  // exchange inside the first. It joins the queue instead and acts when a message loop next
  // takes it, as a click made meanwhile does. The close box and the system menu arrive as
  // commands too.
  if (KeepingAlive() && (message == WM_COMMAND || message == WM_SYSCOMMAND)) {
    ::PostMessageW(hwnd, message, wParam, lParam);
    return TRUE;
  }
  return dialog->Dispatch(message, wParam, lParam);
}

INT_PTR Dialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  const MessageMap map = GetMessageMap();
  for (size_t i = 0; i < map.count; ++i) {
    const MessageMapEntry& entry = map.entries[i];
    if (entry.message != message) continue;
    if (message == WM_COMMAND &&
        (entry.controlId != LOWORD(wParam) || entry.notification != HIWORD(wParam))) {
      continue;
    }
    defaultRequested_ = false;
    const LRESULT result = entry.handler(*this, wParam, lParam);
    if (defaultRequested_) return FALSE;
    return Answer(message, result);
  }
  // The OK and Cancel commands: from buttons 1 and 2, Enter, Escape and the close box.
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == IDOK) {
      OnOK();
      return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
      OnCancel();
      return TRUE;
    }
  }
  return FALSE;
}

// A few messages take their answer as the dialog procedure's result; the others through
// DWLP_MSGRESULT, with TRUE for "handled".
INT_PTR Dialog::Answer(UINT message, LRESULT result) {
  switch (message) {
    case WM_QUERYDRAGICON:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
      return static_cast<INT_PTR>(result);
    default:
      ::SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, result);
      return TRUE;
  }
}

}  // namespace kr::ui
