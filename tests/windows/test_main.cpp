// The Windows tests talk to the dialog through the same host the program installs.
#include <gtest/gtest.h>

#include "app/win32_dialog_host.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  kr::platform::InstallDialogHost(&kr::Win32DialogHost());
  return RUN_ALL_TESTS();
}
