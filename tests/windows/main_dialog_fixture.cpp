#include "main_dialog_fixture.h"
#include "app/handlers/controls.h"

#include "app/handlers/test_log.h"
#include "payload/firmware_image.h"
#include "serial/port.h"

namespace kr::test {

void MainDialogTest::SetUp() {
  // Every dialog starts from the stored (scrambled) image, as the program does.
  ResetFirmwareImage();
  ResetSerialState();
  ResetTestLog();
  owner_ = std::make_unique<CUpgradeDlg>();
  dialog_ = owner_->CreateModeless();
  ASSERT_NE(dialog_, nullptr);
  PumpMessages();
}

void MainDialogTest::TearDown() {
  if (owner_) owner_->DestroyWindow();
  owner_.reset();
  PumpMessages();
}

std::wstring MainDialogTest::Text(int id) const {
  return WindowText(Control(id));
}

void MainDialogTest::SetText(int id, const std::wstring& text) const {
  ::SetDlgItemTextW(dialog_, id, text.c_str());
}

void MainDialogTest::Click(int id) const {
  ::SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(Control(id)));
}

RECT MainDialogTest::DialogUnits(int x, int y, int width, int height) const {
  return MapDialogUnits(dialog_, x, y, width, height);
}

// The dialog manager converts a control's position and its size each on its own, so the
// right and bottom edges follow from the converted size.
RECT MapDialogUnits(HWND dialog, int x, int y, int width, int height) {
  RECT origin{x, y, x, y};
  RECT size{0, 0, width, height};
  ::MapDialogRect(dialog, &origin);
  ::MapDialogRect(dialog, &size);
  return {origin.left, origin.top, origin.left + size.right, origin.top + size.bottom};
}

RECT MainDialogTest::ClientRect(HWND control) const {
  RECT rect;
  ::GetWindowRect(control, &rect);
  ::MapWindowPoints(HWND_DESKTOP, dialog_, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

void PumpMessages() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

}  // namespace kr::test
