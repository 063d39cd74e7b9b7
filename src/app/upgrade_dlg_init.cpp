// Start-up of the main dialog: control binding, the About entry, the icons, the COM list and
// the carried firmware's version line.
#include <cwchar>

#include "app/bound_controls.h"
#include "app/dialog_ids.h"
#include "app/handlers/firmware_version_line.h"
#include "app/upgrade_dlg.h"
#include "operations/operations.h"

namespace kr {
namespace {

constexpr int kComListSize = 99;
// The item at index 1 is COM02.
constexpr int kComListInitialSelection = 1;

}  // namespace

void CUpgradeDlg::DoDataExchange() {
  BindControls(Handle());
}

BOOL CUpgradeDlg::OnInitDialog() {
  Dialog::OnInitDialog();
  AddAboutEntry();
  ::SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  ::SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
  FillComList();
  ops::UnpackCarriedImage();
  ShowFirmwareVersion(VersionOccasion::kStartUp);
  return TRUE;
}

// A separator and the About entry at the end of the system menu, when the menu exists and
// the entry's text is not empty.
void CUpgradeDlg::AddAboutEntry() {
  HMENU menu = ::GetSystemMenu(Handle(), FALSE);
  if (!menu) return;
  wchar_t text[256] = {};
  ::LoadStringW(::GetModuleHandleW(nullptr), IDS_ABOUTBOX, text, int(std::size(text)));
  if (text[0] == L'\0') return;
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, text);
}

// COM01 to COM99, each with its port number as item data. The list sorts its items; the
// leading zero below 10 keeps the sorted order numeric, so index i is port i + 1.
void CUpgradeDlg::FillComList() {
  ui::Window* list = BoundControl(IDC_COM_LIST);
  for (int n = 1; n <= kComListSize; ++n) {
    wchar_t name[8];
    std::swprintf(name, std::size(name), n < 10 ? L"COM0%d" : L"COM%d", n);
    const LRESULT index = list->Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    list->Send(CB_SETITEMDATA, static_cast<WPARAM>(index), n);
  }
  list->Send(CB_SETCURSEL, kComListInitialSelection);
}

}  // namespace kr
