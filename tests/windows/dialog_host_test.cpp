// The Win32 dialog host against the real dialog: the core's only way to the window.
#include "platform/dialog_host.h"
#include "app/dialog_ids.h"
#include "app/win32_dialog_host.h"
#include "main_dialog_fixture.h"
#include "modal_watcher.h"

namespace kr::test {
namespace {

using platform::MessageOwner;

// Each test reaches the dialog only through the platform interface bound here, the way the core
// does, then checks the result on the real window.
class DialogHostTest : public MainDialogTest {
 protected:
  platform::DialogHost& host = Win32DialogHost();
};

TEST_F(DialogHostTest, ActsOnTheDialogFoundByItsTitle) {
  host.SetControlText(IDC_STATUS, "found");
  EXPECT_EQ(Text(IDC_STATUS), L"found");
  ::SetWindowTextW(dialog(), L"Something else");
  // With the title changed, the host finds no dialog, so this write must leave the earlier text
  // untouched.
  host.SetControlText(IDC_STATUS, "not found");
  EXPECT_EQ(Text(IDC_STATUS), L"found");
}

TEST_F(DialogHostTest, SetTextReplacesTheWholeText) {
  host.SetControlText(IDC_STATUS, "Open COM Port Fail");
  EXPECT_EQ(Text(IDC_STATUS), L"Open COM Port Fail");
  host.SetControlText(IDC_STATUS, "");
  EXPECT_EQ(Text(IDC_STATUS), L"");
}

TEST_F(DialogHostTest, GetTextTakesAtMostRoomCharacters) {
  struct Case {
    const wchar_t* text;
    size_t room;
    std::string expected;
  };
  // A room of 3 cuts "ABCDEFGH" to "ABC", a room equal to the length keeps it whole, and a room of
  // 0 or an empty control both give "".
  const Case kCases[] = {
      {L"ABCDEFGH", 31, "ABCDEFGH"}, {L"ABCDEFGH", 3, "ABC"}, {L"ABCDEFGH", 8, "ABCDEFGH"},
      {L"ABCDEFGH", 0, ""},          {L"", 31, ""},
  };
  for (const Case& c : kCases) {
    SetText(IDC_SERIAL_NUMBER, c.text);
    EXPECT_EQ(host.GetControlText(IDC_SERIAL_NUMBER, c.room), c.expected) << "room " << c.room;
  }
}

TEST_F(DialogHostTest, EnablesBoundAndUnboundControls) {
  for (int id : {IDC_FIRMWARE_UPGRADE, IDC_CLEAR_INFO}) {
    // Each control is switched on and then off, so the test proves the host can disable as well as
    // enable.
    host.EnableControl(id, true);
    EXPECT_TRUE(Enabled(id)) << id;
    host.EnableControl(id, false);
    EXPECT_FALSE(Enabled(id)) << id;
  }
}

TEST_F(DialogHostTest, ReadsCheckBoxesAndTheComListSelection) {
  EXPECT_FALSE(host.IsChecked(IDC_SELECT_GPS));
  ::CheckDlgButton(dialog(), IDC_SELECT_GPS, BST_CHECKED);
  EXPECT_TRUE(host.IsChecked(IDC_SELECT_GPS));

  ::SendMessageW(Control(IDC_COM_LIST), CB_SETCURSEL, 6, 0);
  EXPECT_EQ(host.ComListSelection(), 6);
  ::SendMessageW(Control(IDC_COM_LIST), CB_SETCURSEL, WPARAM(-1), 0);
  // A selection index of -1 clears the selection, and the host reports -1 for that state.
  EXPECT_EQ(host.ComListSelection(), -1);
}

TEST_F(DialogHostTest, ShowsMessageBoxesWithOwnerAndCaption) {
  struct Case {
    MessageOwner owner;
    const char* caption;
    bool ownedByDialog;
    const wchar_t* shownCaption;
  };
  // Both dialog-owner kinds must give the dialog as owner, kNone gives no owner, and a null
  // caption falls back to the platform's caption.
  const Case kCases[] = {
      {MessageOwner::kThisDialog, "Info", true, L"Info"},
      {MessageOwner::kDialogByTitle, "Info", true, L"Info"},
      {MessageOwner::kNone, "Info", false, L"Info"},
      {MessageOwner::kNone, nullptr, false, L"Error"},  // the platform's default caption
  };
  for (const Case& c : kCases) {
    // A fresh watcher for each case, so exactly one box is counted per call.
    ModalWatcher watcher;
    host.ShowMessage("Device can not into update mode", c.caption, c.owner);
    const std::vector<SeenWindow> seen = watcher.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, L"Device can not into update mode");
    EXPECT_EQ(seen[0].caption, c.shownCaption);
    EXPECT_EQ(seen[0].owner, c.ownedByDialog ? dialog() : nullptr);
  }
}

}  // namespace
}  // namespace kr::test
