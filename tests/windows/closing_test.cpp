// How the modal main dialog ends: Enter and control 1 leave it open; Escape, "Exit" and the
// close box end it with the Cancel result; the application ends with it.
#include <functional>

#include "app/dialog_ids.h"
#include "app/upgrade_app.h"
#include "app/upgrade_dlg.h"
#include "main_dialog_fixture.h"
#include "payload/firmware_image.h"
#include "serial/port.h"

namespace kr::test {
namespace {

struct ModalRun {
  INT_PTR result = 0;
  bool openAfterAction = false;
};

INT_PTR RunMainDialog() {
  CUpgradeDlg dialog;
  return dialog.DoModal();
}

// Runs the dialog modally (by default: CUpgradeDlg's DoModal). On a timer inside its loop:
// the action, then (once the messages it caused have been handled) a look whether the dialog
// is still there, which then closes it.
class ModalScript {
 public:
  using Action = void (*)(HWND dialog);

  static ModalRun Run(Action action, const std::function<INT_PTR()>& start = RunMainDialog) {
    ModalScript script(action);
    current_ = &script;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, kTickMs, &ModalScript::Tick);
    script.run_.result = start();
    ::KillTimer(nullptr, timer);
    current_ = nullptr;
    return script.run_;
  }

 private:
  static constexpr UINT kTickMs = 20;
  // The look comes a few ticks after the action, so posted follow-up messages are handled.
  static constexpr int kLookTick = 4;

  explicit ModalScript(Action action) : action_(action) {}

  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    ModalScript& script = *current_;
    HWND dialog = ::FindWindowA(nullptr, KR_MAIN_DIALOG_TITLE);
    if (!dialog) return;
    ++script.ticks_;
    if (script.ticks_ == 1) {
      script.action_(dialog);
    } else if (script.ticks_ == kLookTick) {
      script.run_.openAfterAction = true;
      ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
  }

  static inline ModalScript* current_ = nullptr;
  Action action_;
  int ticks_ = 0;
  ModalRun run_;
};

void PostKey(HWND dialog, UINT key) {
  HWND focus = ::GetFocus();
  HWND target = focus && ::IsChild(dialog, focus) ? focus : dialog;
  ::PostMessageW(target, WM_KEYDOWN, key, 1);
  ::PostMessageW(target, WM_KEYUP, key, 0xC0000001);
}

struct ClosingCase {
  const char* name;
  ModalScript::Action action;
  bool closes;
};

const ClosingCase kClosingCases[] = {
    {"EnterKeepsItOpen", [](HWND dialog) { PostKey(dialog, VK_RETURN); }, false},
    {"OkCommandKeepsItOpen",
     [](HWND dialog) { ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); },
     false},
    {"EscapeCloses", [](HWND dialog) { PostKey(dialog, VK_ESCAPE); }, true},
    {"ExitCloses",
     [](HWND dialog) { ::PostMessageW(::GetDlgItem(dialog, IDC_EXIT), BM_CLICK, 0, 0); }, true},
    {"CloseBoxCloses", [](HWND dialog) { ::PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); },
     true},
};

void PrintTo(const ClosingCase& c, std::ostream* out) {
  *out << c.name;
}

class ModalDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetFirmwareImage();
    ResetSerialState();
  }
};

class ClosingTest : public ModalDialogTest, public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(ClosingTest, EndsOnlyThroughCancel) {
  const ModalRun run = ModalScript::Run(GetParam().action);
  EXPECT_EQ(run.result, IDCANCEL);
  EXPECT_EQ(run.openAfterAction, !GetParam().closes);
  EXPECT_EQ(::FindWindowA(nullptr, KR_MAIN_DIALOG_TITLE), nullptr);
}

// The dialog is the application's main window while it runs; the application returns 0
// (no exit code of its own) once it is closed, without a message loop of its own.
TEST_F(ModalDialogTest, ApplicationRunsTheDialogAndEndsWithIt) {
  static bool mainWindowWasTheDialog = false;
  CUpgradeApp app;
  const ModalRun run = ModalScript::Run(
      [](HWND dialog) {
        ui::Dialog* main = ui::Application::Current()->MainWindow();
        mainWindowWasTheDialog = main && main->Handle() == dialog;
        PostKey(dialog, VK_ESCAPE);
      },
      [&app] { return INT_PTR(app.Run()); });
  EXPECT_EQ(run.result, 0);
  EXPECT_FALSE(run.openAfterAction);
  EXPECT_TRUE(mainWindowWasTheDialog);
  EXPECT_EQ(app.MainWindow(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosingTest, ::testing::ValuesIn(kClosingCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kr::test
