// The real main dialog, created from its template in this process through the same dialog
// procedure as the modal run, but without a modal loop, so a test can look at it and drive
// it between its own steps.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/upgrade_dlg.h"
#include "window_query.h"

namespace kr::test {

class MainDialogTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  HWND dialog() const { return dialog_; }
  HWND Control(int id) const { return ::GetDlgItem(dialog_, id); }
  std::wstring Text(int id) const;
  void SetText(int id, const std::wstring& text) const;
  bool Enabled(int id) const { return ::IsWindowEnabled(Control(id)) != FALSE; }
  // Sends the notification that a click on button `id` sends to the dialog.
  void Click(int id) const;
  // A rectangle in dialog units, in pixels of the dialog's client area.
  RECT DialogUnits(int x, int y, int width, int height) const;
  // The control's window rectangle, in pixels of the dialog's client area.
  RECT ClientRect(HWND control) const;

 private:
  std::unique_ptr<CUpgradeDlg> owner_;
  HWND dialog_ = nullptr;
};

// A rectangle in dialog units of `dialog`, in pixels of its client area.
RECT MapDialogUnits(HWND dialog, int x, int y, int width, int height);

// Handles every message waiting for this thread.
void PumpMessages();

}  // namespace kr::test
