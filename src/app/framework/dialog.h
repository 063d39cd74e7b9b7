// The dialog base: runs a dialog template modally (or modeless, for tests), dispatches its
// messages through the class's message map, and gives OK and Cancel their default meaning.
#pragma once

#include <windows.h>

#include "app/framework/message_map.h"

namespace kr::ui {

class Dialog {
 public:
  explicit Dialog(int templateId, HWND parent = nullptr);
  virtual ~Dialog() = default;
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Runs the dialog until EndDialog; returns its result, or -1 when it cannot be created.
  INT_PTR DoModal();
  // Creates the same dialog without a modal loop; the caller pumps messages and destroys it.
  HWND CreateModeless();
  void DestroyWindow();

  HWND Handle() const { return hwnd_; }
  void EndDialog(INT_PTR result);

 protected:
  // Binds window objects to the dialog's controls; run by OnInitDialog.
  virtual void DoDataExchange() {}
  // Runs the data exchange. True lets the system give the first tab stop the focus.
  virtual BOOL OnInitDialog();
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  virtual MessageMap GetMessageMap() const { return {nullptr, 0}; }

  // From a handler: leave the message being handled to the system's default processing.
  void Default() { defaultRequested_ = true; }

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Answer(UINT message, LRESULT result);

  int templateId_;
  HWND parent_;
  HWND hwnd_ = nullptr;
  bool defaultRequested_ = false;
};

}  // namespace kr::ui
