// Every caption the operator sees fits its control whole, in the main dialog and in the About
// box, measured with the font the dialog really got: under Wine a substitute for the
// template's "新細明體", whose letter widths decide whether "Update Data Size : " stays on one
// line in its 60 units. The caption bar's buttons need Wine's Marlett font.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/about_dlg.h"
#include "main_dialog_fixture.h"
#include "window_query.h"

namespace kr::test {
namespace {

bool IsPushButton(HWND control) {
  const LONG type = Style(control) & BS_TYPEMASK;
  return ClassName(control) == L"Button" && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

bool IsTextStatic(HWND control) {
  const LONG type = Style(control) & SS_TYPEMASK;
  return ClassName(control) == L"Static" && (type == SS_LEFT || type == SS_LEFTNOWORDWRAP);
}

// The room a control gives its caption: a static text its whole client area, a push button
// the part inside the 3-D edge it draws around itself, with a pixel to spare on each side.
SIZE RoomFor(HWND control) {
  RECT client;
  ::GetClientRect(control, &client);
  SIZE room{client.right, client.bottom};
  if (IsPushButton(control)) {
    room.cx -= 2 * (::GetSystemMetrics(SM_CXEDGE) + 1);
    room.cy -= 2 * (::GetSystemMetrics(SM_CYEDGE) + 1);
  }
  return room;
}

// The caption's extent on one line in the control's own font, trailing spaces included.
SIZE ExtentOf(HWND control, const std::wstring& text) {
  HDC dc = ::GetDC(control);
  HGDIOBJ previous =
      ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
  SIZE extent{};
  ::GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent);
  ::SelectObject(dc, previous);
  ::ReleaseDC(control, dc);
  return extent;
}

// One line per visible caption that does not fit: its text, what it needs and what it has.
std::vector<std::string> Misfits(HWND dialog, int* measured) {
  std::vector<std::string> misfits;
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (!(Style(child) & WS_VISIBLE) || !(IsPushButton(child) || IsTextStatic(child))) continue;
    const std::wstring text = WindowText(child);
    if (text.empty()) continue;
    ++*measured;
    const SIZE needed = ExtentOf(child, text);
    const SIZE room = RoomFor(child);
    std::printf("\"%s\": %ld of %ld pixels wide, %ld of %ld high\n", Utf8(text).c_str(),
                long(needed.cx), long(room.cx), long(needed.cy), long(room.cy));
    if (needed.cx > room.cx || needed.cy > room.cy) {
      misfits.push_back("\"" + Utf8(text) + "\" needs " + std::to_string(needed.cx) + " x " +
                        std::to_string(needed.cy) + " pixels and has " + std::to_string(room.cx) +
                        " x " + std::to_string(room.cy));
    }
  }
  return misfits;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) joined += "\n  " + line;
  return joined;
}

using FontFitTest = MainDialogTest;

TEST_F(FontFitTest, EveryVisibleCaptionOfTheMainDialogFitsItsControl) {
  int measured = 0;
  const std::vector<std::string> misfits = Misfits(dialog(), &measured);
  EXPECT_GE(measured, 8) << "the visible captions were not found";
  EXPECT_TRUE(misfits.empty()) << Joined(misfits);
}

TEST_F(FontFitTest, EveryVisibleCaptionOfTheAboutBoxFitsItsControl) {
  CAboutDlg about(dialog());
  ASSERT_NE(about.CreateModeless(), nullptr);
  int measured = 0;
  const std::vector<std::string> misfits = Misfits(about.Handle(), &measured);
  about.DestroyWindow();
  EXPECT_EQ(measured, 2) << "the text and the OK button";
  EXPECT_TRUE(misfits.empty()) << Joined(misfits);
}

TEST(CaptionBarFont, MarlettIsThereForTheCaptionButtons) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpyW(wanted.lfFaceName, L"Marlett");
  bool found = false;
  HDC screen = ::GetDC(nullptr);
  ::EnumFontFamiliesExW(
      screen, &wanted,
      [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) -> int {
        *reinterpret_cast<bool*>(found) = true;
        return 0;
      },
      reinterpret_cast<LPARAM>(&found), 0);
  ::ReleaseDC(nullptr, screen);
  EXPECT_TRUE(found) << "without Marlett the caption buttons show letters";
}

}  // namespace
}  // namespace kr::test
