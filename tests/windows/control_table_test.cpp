// The main dialog as its template makes it: the window itself, then every control in template
// order with its identifier, class, style, caption and state, and where the visible ones are.
#include <windows.h>

#include <commctrl.h>

#include <vector>

#include "app/dialog_ids.h"
#include "main_dialog_fixture.h"
#include "window_query.h"

namespace kr::test {
namespace {

// Each kind selects a window class in ClassOf and a style check in HasStyleOf; kStatus and
// kInfoEdit share a class with kLabel and kEdit but require different styles.
enum class Kind { kDefPush, kPush, kCheck, kLabel, kStatus, kCombo, kEdit, kInfoEdit };

struct Row {
  int id;
  Kind kind;
  // Only the status line, 1009, has a null caption; rows with id -1 are labels without an
  // identifier.
  const wchar_t* caption;  // after start-up; null: checked by its own test
  bool visible;
  bool enabled;
};

// Named flags let each row read as visible and enabled values rather than bare booleans.
constexpr bool kShown = true, kHidden = false, kOn = true, kOff = false;

// Template order, which is also the tab order.
const Row kControlTable[] = {
    {1, Kind::kDefPush, L"Update Camera Database", kHidden, kOff},
    {2, Kind::kPush, L"Exit", kShown, kOn},
    {1040, Kind::kLabel, L"", kHidden, kOff},
    {1005, Kind::kPush, L"Update wave file", kHidden, kOff},
    {1008, Kind::kLabel, L"", kShown, kOn},
    {-1, Kind::kLabel, L"Bytes", kShown, kOn},
    {1009, Kind::kStatus, nullptr, kShown, kOn},
    {1013, Kind::kPush, L"Write GSP Sample data", kHidden, kOff},
    {1014, Kind::kCombo, L"COM02", kHidden, kOff},
    {1015, Kind::kPush, L"Auto Open COM Port", kShown, kOn},
    {1017, Kind::kPush, L"LED TEST (LED燈號)", kHidden, kOff},
    {1018, Kind::kPush, L"All Wave TEST", kHidden, kOff},
    {1019, Kind::kPush, L"Button TEST (按鈕)", kHidden, kOff},
    {1020, Kind::kPush, L"Write SN Info (寫入序號)", kHidden, kOff},
    {-1, Kind::kLabel, L"FW Version      HW Version ", kShown, kOn},
    {1024, Kind::kEdit, L"", kHidden, kOn},
    {1025, Kind::kEdit, L"", kShown, kOn},
    {1026, Kind::kEdit, L"", kShown, kOn},
    {1027, Kind::kEdit, L"", kHidden, kOn},
    {1028, Kind::kEdit, L"", kHidden, kOn},
    {1029, Kind::kEdit, L"", kHidden, kOn},
    {1030, Kind::kEdit, L"", kHidden, kOn},
    {1021, Kind::kPush, L"Set Default SN", kHidden, kOff},
    {1016, Kind::kPush, L"Firmware Upgrade", kShown, kOff},
    {1031, Kind::kInfoEdit, L"", kHidden, kOff},
    {1022, Kind::kPush, L"GPS TEST", kHidden, kOff},
    {1023, Kind::kPush, L"AD TEST (電壓)", kHidden, kOff},
    {1032, Kind::kPush, L"One Wave TEST (語音)", kHidden, kOff},
    {1035, Kind::kCheck, L"Enable upgrade kernel function", kHidden, kOff},
    {1036, Kind::kLabel, L"Serial Number  :", kShown, kOn},
    {1006, Kind::kPush, L"Dump flash data for compare", kHidden, kOff},
    {1037, Kind::kLabel, L"DB Ver :", kHidden, kOn},
    {-1, Kind::kLabel, L"Update Data Size : ", kShown, kOn},
    {1033, Kind::kEdit, L"", kHidden, kOff},
    {1034, Kind::kPush, L"Vibration TEST (震動感測器)", kHidden, kOff},
    {-1, Kind::kLabel, L"1. ", kHidden, kOff},
    {-1, Kind::kLabel, L"2. ", kHidden, kOff},
    {-1, Kind::kLabel, L"3. ", kHidden, kOff},
    {-1, Kind::kLabel, L"4. ", kHidden, kOff},
    {-1, Kind::kLabel, L"5. ", kHidden, kOff},
    {-1, Kind::kLabel, L"6. ", kHidden, kOff},
    {1038, Kind::kPush, L"Increase SN(增加SN) ", kHidden, kOff},
    {1042, Kind::kPush, L"Auto TEST", kHidden, kOff},
    {1039, Kind::kInfoEdit, L"", kHidden, kOff},
    {1043, Kind::kPush, L"Clear info window", kHidden, kOff},
    {1044, Kind::kCheck, L"", kHidden, kOff},
    {1045, Kind::kCheck, L"", kHidden, kOff},
    {1046, Kind::kCheck, L"", kHidden, kOff},
    {1047, Kind::kCheck, L"", kHidden, kOff},
    {1048, Kind::kCheck, L"", kHidden, kOff},
    {1049, Kind::kCheck, L"", kHidden, kOff},
};

const wchar_t* ClassOf(Kind kind) {
  switch (kind) {
    case Kind::kDefPush:
    case Kind::kPush:
    case Kind::kCheck:
      return L"Button";
    case Kind::kLabel:
    case Kind::kStatus:
      return L"Static";
    case Kind::kCombo:
      return L"ComboBox";
    case Kind::kEdit:
    case Kind::kInfoEdit:
      return L"Edit";
  }
  // Reached only for a value outside the enumeration, which then matches no class name.
  return L"";
}

// True only if every bit in bits is set, so a mask of several flags requires all of them.
bool HasAll(LONG style, LONG bits) {
  return (style & bits) == bits;
}

// Edit borders may be drawn as a client edge instead of WS_BORDER.
bool HasBorder(HWND window) {
  return (Style(window) & WS_BORDER) || (::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
}

::testing::AssertionResult HasStyleOf(HWND window, Kind kind) {
  const LONG style = Style(window);
  bool ok = false;
  switch (kind) {
    case Kind::kDefPush:
      ok = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
      break;
    case Kind::kPush:
      ok = (style & BS_TYPEMASK) == BS_PUSHBUTTON;
      break;
    case Kind::kCheck:
      ok = (style & BS_TYPEMASK) == BS_AUTOCHECKBOX;
      break;
    case Kind::kLabel:
      ok = (style & SS_TYPEMASK) == SS_LEFT;
      break;
    case Kind::kStatus:
      // The status line must not wrap, must centre its text vertically and must have a sunken
      // edge.
      ok = (style & SS_TYPEMASK) == SS_LEFTNOWORDWRAP && HasAll(style, SS_CENTERIMAGE | SS_SUNKEN);
      break;
    case Kind::kCombo: {
      // cbSize must be set before GetComboBoxInfo, which fills in the handle of the drop-down
      // list.
      COMBOBOXINFO info{};
      info.cbSize = sizeof info;
      // The low two bits hold the combo type (1 simple, 2 drop-down, 3 drop-down list); the
      // vertical scroll bar belongs to the list window, not to the combo itself.
      ok = (style & 3) == CBS_DROPDOWN && (style & CBS_SORT) && ::GetComboBoxInfo(window, &info) &&
           (Style(info.hwndList) & WS_VSCROLL);
      break;
    }
    case Kind::kEdit:
      // A plain edit is single-line, scrolls horizontally as text grows, and has a border of
      // either kind.
      ok = (style & ES_AUTOHSCROLL) && !(style & ES_MULTILINE) && HasBorder(window);
      break;
    case Kind::kInfoEdit:
      ok =
          HasAll(style, ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL) &&
          HasBorder(window);
      break;
  }
  if (ok) return ::testing::AssertionSuccess();
  // The failure message carries the style in hex so the differing bits can be read off.
  return ::testing::AssertionFailure() << "style 0x" << std::hex << style;
}

std::vector<HWND> ChildrenInTemplateOrder(HWND dialog) {
  std::vector<HWND> children;
  // GW_CHILD returns the top of the z-order and GW_HWNDNEXT steps down; a dialog built from a
  // template places its controls in template order, so this walk yields that order.
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

using ControlTableTest = MainDialogTest;

TEST_F(ControlTableTest, WindowHasTitleSizeStyleAndFont) {
  char title[64] = {};
  ::GetWindowTextA(dialog(), title, int(sizeof title));
  EXPECT_STREQ(title, "KR Firmware Upgrade Utility");

  RECT client;
  ::GetClientRect(dialog(), &client);
  // The client origin is always 0,0, so only the right and bottom edges carry the 420 by 203
  // dialog-unit size.
  const RECT expected = DialogUnits(0, 0, 420, 203);
  EXPECT_EQ(client.right, expected.right);
  EXPECT_EQ(client.bottom, expected.bottom);

  const LONG style = Style(dialog());
  EXPECT_TRUE(HasAll(style, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  const LONG exStyle = ::GetWindowLongW(dialog(), GWL_EXSTYLE);
  // The modal frame may appear as DS_MODALFRAME in the style or as WS_EX_DLGMODALFRAME in the
  // extended style; either passes.
  EXPECT_TRUE((style & DS_MODALFRAME) || (exStyle & WS_EX_DLGMODALFRAME));
  // WS_EX_APPWINDOW puts the dialog on the taskbar.
  EXPECT_TRUE(exStyle & WS_EX_APPWINDOW);

  LOGFONTW font{};
  ASSERT_TRUE(::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(dialog(), WM_GETFONT, 0, 0)),
                           sizeof font, &font));
  EXPECT_EQ(std::wstring(font.lfFaceName), L"新細明體");
  HDC screen = ::GetDC(nullptr);
  // Nine points are converted to pixels for the screen's vertical dpi: at 96 dpi MulDiv(9, 96, 72)
  // gives 12, so the height must be -12, the negative form meaning character height.
  EXPECT_EQ(font.lfHeight, -::MulDiv(9, ::GetDeviceCaps(screen, LOGPIXELSY), 72));
  ::ReleaseDC(nullptr, screen);
}

TEST_F(ControlTableTest, EveryControlInTemplateOrder) {
  const std::vector<HWND> children = ChildrenInTemplateOrder(dialog());
  // The counts must match before the loop so that each index pairs a child with its row.
  ASSERT_EQ(children.size(), std::size(kControlTable));
  for (size_t i = 0; i < children.size(); ++i) {
    const Row& row = kControlTable[i];
    const HWND control = children[i];
    // The trace names the row index and identifier so a failure points to its table row.
    SCOPED_TRACE(::testing::Message() << "row " << i << ", control " << row.id);
    EXPECT_EQ(::GetDlgCtrlID(control), row.id);
    // Compared without case, so a class reported as BUTTON still matches Button.
    EXPECT_EQ(::lstrcmpiW(ClassName(control).c_str(), ClassOf(row.kind)), 0)
        << Utf8(ClassName(control));
    EXPECT_TRUE(HasStyleOf(control, row.kind));
    if (row.caption) {
      EXPECT_EQ(Utf8(WindowText(control)), Utf8(row.caption));
    }
    // Visibility is read from the WS_VISIBLE bit alone and the enabled state separately, so a
    // hidden control such as 1024 can still be required to be enabled.
    EXPECT_EQ((Style(control) & WS_VISIBLE) != 0, row.visible);
    EXPECT_EQ(::IsWindowEnabled(control) != FALSE, row.enabled);
  }
}

TEST_F(ControlTableTest, VisibleControlsSitWhereTheLayoutPutsThem) {
  struct Place {
    int id;
    const wchar_t* label;  // finds a label without identifier by its caption
    int x, y, width, height;
  };
  const Place kLayout[] = {
      {IDC_SERIAL_LINE, nullptr, 16, 9, 118, 8},
      {IDC_AUTO_OPEN, nullptr, 19, 22, 75, 26},
      {IDC_FIRMWARE_UPGRADE, nullptr, 106, 22, 288, 27},
      {-1, L"Update Data Size : ", 24, 57, 60, 12},
      {IDC_PAYLOAD_SIZE, nullptr, 87, 58, 32, 12},
      {-1, L"Bytes", 134, 57, 20, 12},
      {IDC_STATUS, nullptr, 16, 71, 379, 18},
      {-1, L"FW Version      HW Version ", 16, 95, 91, 8},
      {IDC_FW_VERSION, nullptr, 16, 105, 40, 14},
      {IDC_HW_VERSION, nullptr, 63, 105, 40, 14},
      {IDC_EXIT, nullptr, 14, 129, 392, 58},
  };
  // Every visible control must find an entry, and the final count must equal the number of entries
  // in kLayout.
  int placed = 0;
  for (HWND child : ChildrenInTemplateOrder(dialog())) {
    // Hidden controls are skipped here; the next test checks where they lie.
    if (!(Style(child) & WS_VISIBLE)) continue;
    const int id = ::GetDlgCtrlID(child);
    const Place* place = nullptr;
    for (const Place& candidate : kLayout) {
      // A candidate matches by id; for id -1 the window text must also equal its label, since
      // several labels share that id.
      if (candidate.id == id && (id != -1 || WindowText(child) == candidate.label))
        place = &candidate;
    }
    ASSERT_NE(place, nullptr) << "visible control " << id << " is not in the layout";
    SCOPED_TRACE(::testing::Message() << "control " << id << " " << Utf8(WindowText(child)));
    const RECT expected = DialogUnits(place->x, place->y, place->width, place->height);
    const RECT actual = ClientRect(child);
    // Edges are compared one by one so a failure names the edge that is off.
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.right, expected.right);
    EXPECT_EQ(actual.bottom, expected.bottom);
    ++placed;
  }
  EXPECT_EQ(placed, int(std::size(kLayout)));
}

// Every hidden control's rectangle must lie wholly inside Exit's, whose layout place is 14, 129,
// 392 by 58 dialog units.
TEST_F(ControlTableTest, HiddenControlsLieUnderExit) {
  const RECT exit = ClientRect(Control(IDC_EXIT));
  for (HWND child : ChildrenInTemplateOrder(dialog())) {
    if (Style(child) & WS_VISIBLE) continue;
    const RECT rect = ClientRect(child);
    SCOPED_TRACE(::testing::Message() << "control " << ::GetDlgCtrlID(child));
    EXPECT_GE(rect.left, exit.left);
    EXPECT_GE(rect.top, exit.top);
    EXPECT_LE(rect.right, exit.right);
    EXPECT_LE(rect.bottom, exit.bottom);
  }
}

}  // namespace
}  // namespace kr::test
