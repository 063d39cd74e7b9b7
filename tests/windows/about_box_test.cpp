// The About box: opened by the system menu's command 16, and its template 100.
#include "app/about_dlg.h"
#include "app/dialog_ids.h"
#include "main_dialog_fixture.h"
#include "modal_watcher.h"

namespace kr::test {
namespace {

using AboutBoxTest = MainDialogTest;

class AboutCommandTest : public MainDialogTest, public ::testing::WithParamInterface<WPARAM> {};

// The low four bits of a system command are the system's own; only the rest is compared.
TEST_P(AboutCommandTest, OpensTheAboutBoxOverTheDialog) {
  // Seen() is read only after SendMessageW returns, so the box has already opened and closed by
  // then; exactly one window must have been recorded, owned by the main dialog and no longer
  // valid.
  ModalWatcher watcher;
  ::SendMessageW(dialog(), WM_SYSCOMMAND, GetParam(), 0);
  const std::vector<SeenWindow> seen = watcher.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, L"關於 Vantrel");
  EXPECT_EQ(seen[0].text, L"QV F/W Upgrade Utility");
  EXPECT_EQ(seen[0].owner, dialog());
  EXPECT_FALSE(::IsWindow(seen[0].window)) << "OK closes it";
}

// Each value differs from 16 only in the low four bits, so 16, 19 and 31 must all open the box.
INSTANTIATE_TEST_SUITE_P(Commands, AboutCommandTest, ::testing::Values(16, 16 | 0x3, 16 | 0xF));

TEST_F(AboutBoxTest, TemplateHasCaptionSizeAndItems) {
  // CreateModeless builds the box from the same template without a modal loop, so its controls can
  // be inspected; DestroyWindow at the end removes it.
  CAboutDlg about(dialog());
  HWND box = about.CreateModeless();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(WindowText(box), L"關於 Vantrel");
  const LONG style = Style(box);
  EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU), WS_POPUP | WS_CAPTION | WS_SYSMENU);
  EXPECT_FALSE(style & WS_MINIMIZEBOX);
  EXPECT_TRUE((style & DS_MODALFRAME) ||
              (::GetWindowLongW(box, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME));

  auto inDialogUnits = [box](int x, int y, int width, int height) {
    return MapDialogUnits(box, x, y, width, height);
  };
  auto placeOf = [box](HWND control) {
    RECT rect;
    ::GetWindowRect(control, &rect);
    ::MapWindowPoints(HWND_DESKTOP, box, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  };
  RECT client;
  ::GetClientRect(box, &client);
  EXPECT_EQ(client.right, inDialogUnits(0, 0, 235, 55).right);
  EXPECT_EQ(client.bottom, inDialogUnits(0, 0, 235, 55).bottom);

  // Children are walked from GW_CHILD along GW_HWNDNEXT, which for a template-built dialog follows
  // template order: icon, text, then OK, with nothing after it.
  HWND icon = ::GetWindow(box, GW_CHILD);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(Style(icon) & SS_TYPEMASK, SS_ICON);
  EXPECT_NE(::SendMessageW(icon, STM_GETICON, 0, 0), 0);
  // Only the icon's top-left corner is compared, since an SS_ICON static sizes itself to its icon.
  EXPECT_EQ(placeOf(icon).left, inDialogUnits(11, 17, 0, 0).left);
  EXPECT_EQ(placeOf(icon).top, inDialogUnits(11, 17, 0, 0).top);

  HWND text = ::GetWindow(icon, GW_HWNDNEXT);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(WindowText(text), L"QV F/W Upgrade Utility");
  EXPECT_TRUE(Style(text) & SS_NOPREFIX);
  const RECT textPlace = placeOf(text), textExpected = inDialogUnits(40, 10, 119, 8);
  EXPECT_TRUE(::EqualRect(&textPlace, &textExpected));

  HWND ok = ::GetWindow(text, GW_HWNDNEXT);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(::GetDlgCtrlID(ok), IDOK);
  EXPECT_EQ(WindowText(ok), L"確定");
  EXPECT_EQ(Style(ok) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  const RECT okPlace = placeOf(ok), okExpected = inDialogUnits(178, 7, 50, 14);
  EXPECT_TRUE(::EqualRect(&okPlace, &okExpected));
  EXPECT_EQ(::GetWindow(ok, GW_HWNDNEXT), nullptr);

  about.DestroyWindow();
}

}  // namespace
}  // namespace kr::test
