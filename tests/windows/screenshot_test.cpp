// Pictures of the dialog for a person to look at: the main dialog as it starts (dialog.bmp)
// and with the About box open over it (about.bmp), in the test's working folder. The build
// turns them into PNG files next to them.
#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

#include "app/dialog_ids.h"
#include "main_dialog_fixture.h"
#include "modal_watcher.h"
#include "screen_capture.h"

namespace kr::test {
namespace {

// Long enough for a freshly shown window to be painted on the screen.
constexpr auto kPaintDelay = std::chrono::milliseconds(300);

RECT WindowArea(HWND window) {
  RECT rect;
  ::GetWindowRect(window, &rect);
  return rect;
}

class ScreenshotTest : public MainDialogTest {
 protected:
  void ShowDialog() {
    ::SetForegroundWindow(dialog());
    ::RedrawWindow(dialog(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpMessages();
    std::this_thread::sleep_for(kPaintDelay);
    PumpMessages();
  }
};

TEST_F(ScreenshotTest, MainDialog) {
  ShowDialog();
  ASSERT_TRUE(SaveScreenArea(WindowArea(dialog()), "dialog.bmp"));
  std::cout << "Screenshot of the main dialog: " << DescribePath("dialog.bmp") << "\n";
}

TEST_F(ScreenshotTest, AboutBoxOverTheDialog) {
  ShowDialog();
  std::atomic<bool> saved{false};
  HWND main = dialog();
  ModalWatcher watcher([&saved, main](HWND about) {
    std::this_thread::sleep_for(kPaintDelay);
    RECT both;
    const RECT mainArea = WindowArea(main), aboutArea = WindowArea(about);
    ::UnionRect(&both, &mainArea, &aboutArea);
    saved = SaveScreenArea(both, "about.bmp");
  });
  ::SendMessageW(dialog(), WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
  ASSERT_TRUE(saved);
  std::cout << "Screenshot of the About box: " << DescribePath("about.bmp") << "\n";
}

}  // namespace
}  // namespace kr::test
