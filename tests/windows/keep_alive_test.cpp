// The dialog kept alive in the middle of a handler, as the core does at every step of an
// exchange: it paints and answers what other threads send, leaves input and posted
// messages queued, and holds back a command sent meanwhile until a message loop takes it.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "app/dialog_ids.h"
#include "app/win32_dialog_host.h"
#include "main_dialog_fixture.h"
#include "modal_watcher.h"

namespace kr::test {
namespace {

constexpr UINT kSendLimitMs = 5000;
constexpr auto kKeepAliveLimit = std::chrono::seconds(5);

class KeepAliveTest : public MainDialogTest {
 protected:
  // Sends `message` to the dialog from another thread while this one keeps the window alive,
  // as the core does during an exchange. True when the sender had its answer.
  bool SendWhileKeptAlive(UINT message, WPARAM wParam, LPARAM lParam) {
    std::atomic<bool> done{false};
    std::atomic<bool> answered{false};
    HWND target = dialog();
    std::thread sender([&] {
      DWORD_PTR result = 0;
      answered = ::SendMessageTimeoutW(target, message, wParam, lParam, SMTO_NORMAL, kSendLimitMs,
                                       &result) != 0;
      done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + kKeepAliveLimit;
    while (!done && std::chrono::steady_clock::now() < deadline) {
      Win32DialogHost().KeepAlive();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    sender.join();
    return answered;
  }

  WPARAM ClickOf(int id) const { return MAKEWPARAM(id, BN_CLICKED); }
  LPARAM HandleOf(int id) const { return reinterpret_cast<LPARAM>(Control(id)); }
};

TEST_F(KeepAliveTest, PaintsAndLeavesInputAndPostedMessagesQueued) {
  ::InvalidateRect(dialog(), nullptr, TRUE);
  ASSERT_TRUE(::GetUpdateRect(dialog(), nullptr, FALSE));
  SetText(IDC_TEST_LOG, L"results");
  ::PostMessageW(dialog(), WM_COMMAND, ClickOf(IDC_CLEAR_INFO), HandleOf(IDC_CLEAR_INFO));

  Win32DialogHost().KeepAlive();

  EXPECT_FALSE(::GetUpdateRect(dialog(), nullptr, FALSE)) << "the window was not painted";
  EXPECT_EQ(Text(IDC_TEST_LOG), L"results") << "a posted click acted in the middle";
  MSG queued;
  EXPECT_TRUE(::PeekMessageW(&queued, dialog(), WM_COMMAND, WM_COMMAND, PM_NOREMOVE));
  PumpMessages();
  EXPECT_EQ(Text(IDC_TEST_LOG), L"");
}

// Each command would act at once if a handler were not running; sent during one, it is
// answered at once but acts only when the message loop takes it.
TEST_F(KeepAliveTest, ACommandSentMeanwhileIsAnsweredAndActsOnlyAfterTheHandler) {
  struct Case {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  const Case kCases[] = {
      {"Clear info window", WM_COMMAND, ClickOf(IDC_CLEAR_INFO), HandleOf(IDC_CLEAR_INFO)},
      {"the About entry", WM_SYSCOMMAND, IDM_ABOUTBOX, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetText(IDC_TEST_LOG, L"results");
    ModalWatcher watcher;
    ASSERT_TRUE(SendWhileKeptAlive(c.message, c.wParam, c.lParam)) << "the sender was held";
    EXPECT_EQ(Text(IDC_TEST_LOG), L"results");
    EXPECT_TRUE(watcher.Seen().empty()) << "the About box opened in the middle";

    PumpMessages();
    const bool acted = Text(IDC_TEST_LOG).empty() || !watcher.Seen().empty();
    EXPECT_TRUE(acted) << "the command was lost";
  }
}

}  // namespace
}  // namespace kr::test
