// How the modal main dialog ends: Enter and control 1 leave it open; Escape, "Exit" and the
// close box end it with the Cancel result.
#include "app/upgrade_dlg.h"
#include "main_dialog_fixture.h"
#include "payload/firmware_image.h"
#include "platform/dialog_ids.h"
#include "serial/port.h"

namespace kr::test {
namespace {

struct ModalRun {
  INT_PTR result = 0;
  bool openAfterAction = false;
};

// Runs the dialog modally. On a timer inside its loop: the action, then (once the messages it
// caused have been handled) a look whether the dialog is still there, which then closes it.
class ModalScript {
 public:
  using Action = void (*)(HWND dialog);

  static ModalRun Run(Action action) {
    ModalScript script(action);
    current_ = &script;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, kTickMs, &ModalScript::Tick);
    CUpgradeDlg dialog;
    script.run_.result = dialog.DoModal();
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

class ClosingTest : public ::testing::TestWithParam<ClosingCase> {
 protected:
  void SetUp() override {
    ResetFirmwareImage();
    ResetSerialState();
  }
};

TEST_P(ClosingTest, EndsOnlyThroughCancel) {
  const ModalRun run = ModalScript::Run(GetParam().action);
  EXPECT_EQ(run.result, IDCANCEL);
  EXPECT_EQ(run.openAfterAction, !GetParam().closes);
  EXPECT_EQ(::FindWindowA(nullptr, KR_MAIN_DIALOG_TITLE), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosingTest, ::testing::ValuesIn(kClosingCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kr::test
