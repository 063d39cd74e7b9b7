// What the main dialog's initialisation leaves behind: the bound control objects, the About
// entry of the system menu, the window icons, the COM list and the firmware version line.
#include <string>

#include "app/bound_controls.h"
#include "app/dialog_ids.h"
#include "app/handlers/controls.h"
#include "app/handlers/test_log.h"
#include "main_dialog_fixture.h"
#include "payload/firmware_image.h"
#include "platform/dialog_host.h"

namespace kr::test {
namespace {

using StartUpTest = MainDialogTest;

// Checks both the count and the order: the object at each index must hold a live handle, and it
// must be the handle of the dialog control with the id at that index.
TEST_F(StartUpTest, BoundControlsHoldTheTwentyFourControlsInOrder) {
  const int kExpected[] = {1014, 1015, 1,    1005, 1013, 1017, 1018, 1019, 1020, 1021, 1016, 1022,
                           1023, 1032, 1035, 1006, 1034, 1038, 1044, 1045, 1046, 1047, 1048, 1049};
  ASSERT_EQ(std::size(boundControls), std::size(kExpected));
  for (size_t i = 0; i < std::size(kExpected); ++i) {
    // Adds the index to every failure in this iteration.
    SCOPED_TRACE(::testing::Message() << "object " << i);
    EXPECT_NE(boundControls[i].Handle(), nullptr);
    EXPECT_EQ(boundControls[i].Handle(), Control(kExpected[i]));
  }
}

// The About entry comes after the system menu's own items, so it is found from the end: the last
// item by position, with a separator just before it.
TEST_F(StartUpTest, SystemMenuEndsWithSeparatorAndAboutEntry) {
  HMENU menu = ::GetSystemMenu(dialog(), FALSE);
  ASSERT_NE(menu, nullptr);
  const int count = ::GetMenuItemCount(menu);
  ASSERT_GE(count, 2);
  EXPECT_TRUE(::GetMenuState(menu, UINT(count - 2), MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_EQ(::GetMenuItemID(menu, count - 1), 16u);
  wchar_t text[64] = {};
  ::GetMenuStringW(menu, UINT(count - 1), text, int(std::size(text)), MF_BYPOSITION);
  EXPECT_EQ(std::wstring(text), L"關於 Vantrel(&A)...");
}

// LoadIconW hands back the shared handle of an icon resource that is already loaded, so all three
// handles the dialog reports must equal it.
TEST_F(StartUpTest, WindowIconsAndDragIconAreIcon128) {
  HICON icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageW(dialog(), WM_GETICON, ICON_BIG, 0)), icon);
  EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageW(dialog(), WM_GETICON, ICON_SMALL, 0)), icon);
  EXPECT_EQ(reinterpret_cast<HICON>(::SendMessageW(dialog(), WM_QUERYDRAGICON, 0, 0)), icon);
}

// Item n-1 reads "COM" plus n padded to two digits and holds n as its data, e.g. index 4 is
// "COM05" with data 5. Index 1 (COM02) is selected, and the host must report the same index.
TEST_F(StartUpTest, ComListHoldsCom01ToCom99WithCom02Selected) {
  HWND list = Control(IDC_COM_LIST);
  ASSERT_EQ(::SendMessageW(list, CB_GETCOUNT, 0, 0), 99);
  for (int n = 1; n <= 99; ++n) {
    const std::wstring expected = std::wstring(L"COM") + (n < 10 ? L"0" : L"") + std::to_wstring(n);
    wchar_t item[16] = {};
    ::SendMessageW(list, CB_GETLBTEXT, WPARAM(n - 1), reinterpret_cast<LPARAM>(item));
    EXPECT_EQ(std::wstring(item), expected);
    EXPECT_EQ(::SendMessageW(list, CB_GETITEMDATA, WPARAM(n - 1), 0), n);
  }
  EXPECT_EQ(::SendMessageW(list, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(platform::Dialog().ComListSelection(), 1);
}

// The version byte splits into a major number (the bits above the low three) and a minor number
// (the low three bits): a byte of 17 reads V2.1. The status line must also have replaced the
// initial prompt.
TEST_F(StartUpTest, StatusLineShowsTheCarriedImageVersion) {
  EXPECT_TRUE(ImageMarkerReadable(FirmwareImage));
  const uint8_t version = FirmwareImage[kImageVersionOffset];
  const std::wstring expected = L"New Firmware Version : V" + std::to_wstring(version >> 3) + L"." +
                                std::to_wstring(version & 7) + L"    , Only For Kestrune";
  EXPECT_EQ(Text(IDC_STATUS), expected);
  EXPECT_NE(Text(IDC_STATUS), L"Please choose COM and open COM port");
}

// Clear empties both edit controls. testLog, filled through AppendTestLog, keeps its text.
TEST_F(StartUpTest, ClearInfoWindowEmptiesBothInfoViewsAndKeepsTheLog) {
  SetText(IDC_GPS_TEXT, L"$GPRMC,1\r\n$GPGGA,2");
  SetText(IDC_TEST_LOG, L"LED Test Fail\r\n");
  AppendTestLog("LED Test Fail\r\n");
  Click(IDC_CLEAR_INFO);
  EXPECT_EQ(Text(IDC_GPS_TEXT), L"");
  EXPECT_EQ(Text(IDC_TEST_LOG), L"");
  EXPECT_EQ(testLog, "LED Test Fail\r\n");
}

}  // namespace
}  // namespace kr::test
