// The About box: template 100. OK closes it.
#pragma once

#include "app/framework/dialog.h"

namespace kr {

class CAboutDlg : public ui::Dialog {
 public:
  explicit CAboutDlg(HWND parent = nullptr);
};

}  // namespace kr
