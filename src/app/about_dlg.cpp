/*
 * Ties the About box to template IDD_ABOUTBOX; the base dialog handles OK.
 */
#include "app/about_dlg.h"

#include "app/dialog_ids.h"

namespace kr {

CAboutDlg::CAboutDlg(HWND parent) : Dialog(IDD_ABOUTBOX, parent) {}

}  // namespace kr
