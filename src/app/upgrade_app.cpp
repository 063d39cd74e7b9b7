#include "app/upgrade_app.h"

#include <commctrl.h>

#include "app/upgrade_dlg.h"

namespace kr {

// The three start-up calls of a classic dialog application map onto this toolkit as:
// control-container support: nothing, the dialog holds no embedded controls; rich-edit
// support: nothing, it holds no rich-edit control; the 3-D look of controls: initialising
// the common controls, which draw themselves in the system's look.
bool CUpgradeApp::InitInstance() {
  ::InitCommonControls();
  CUpgradeDlg dialog;
  SetMainWindow(&dialog);
  dialog.DoModal();
  SetMainWindow(nullptr);
  // No message loop of our own: the application ends with the dialog.
  return false;
}

}  // namespace kr
