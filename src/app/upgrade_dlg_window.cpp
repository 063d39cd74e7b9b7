// The main dialog's window-level messages: the system menu and the minimized icon.
#include "app/about_dlg.h"
#include "app/dialog_ids.h"
#include "app/upgrade_dlg.h"

namespace kr {

void CUpgradeDlg::OnSysCommand(UINT command, LPARAM) {
  if ((command & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about(Handle());
    about.DoModal();
  } else {
    Default();
  }
}

// Minimized: the icon, centred in the client area. Otherwise the default painting.
void CUpgradeDlg::OnPaint() {
  if (!::IsIconic(Handle())) {
    Default();
    return;
  }
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(Handle(), &paint);
  ::SendMessageW(Handle(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  const int iconWidth = ::GetSystemMetrics(SM_CXICON);
  const int iconHeight = ::GetSystemMetrics(SM_CYICON);
  RECT client;
  ::GetClientRect(Handle(), &client);
  const int x = (client.right - client.left - iconWidth + 1) / 2;
  const int y = (client.bottom - client.top - iconHeight + 1) / 2;
  ::DrawIcon(dc, x, y, icon_);
  ::EndPaint(Handle(), &paint);
}

HCURSOR CUpgradeDlg::OnQueryDragIcon() {
  return static_cast<HCURSOR>(icon_);
}

}  // namespace kr
