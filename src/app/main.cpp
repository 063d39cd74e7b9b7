// KrUpgrade.exe: the application object and the entry point.
#include <windows.h>

#include "app/upgrade_app.h"
#include "app/win32_dialog_host.h"

namespace {

kr::CUpgradeApp theApp;

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  kr::platform::InstallDialogHost(&kr::Win32DialogHost());
  return theApp.Run();
}
