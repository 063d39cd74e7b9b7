// An in-memory main dialog for tests: keeps every control's text, enabled and check state,
// the COM list selection, and every message box in order. Message boxes are answered with
// OK at once. It starts blank (no text, nothing enabled or ticked); a test sets whatever
// starting state it relies on.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/dialog_host.h"

namespace kr::platform {

struct RecordedMessage {
  std::string text;
  bool hasCaption = false;  // false: the platform's default caption
  std::string caption;
  MessageOwner owner = MessageOwner::kNone;
};

class RecordingDialogHost final : public DialogHost {
 public:
  void SetControlText(int id, const std::string& text) override;
  std::string GetControlText(int id, size_t room) override;
  void EnableControl(int id, bool enable) override;
  bool IsChecked(int id) override;
  int ComListSelection() override { return comSelection; }
  void ShowMessage(const std::string& text, const char* caption, MessageOwner owner) override;
  void KeepAlive() override { ++keepAliveCalls; }

  // The dialog's state, open to tests.
  std::map<int, std::string> texts;
  std::map<int, bool> enabled;
  std::map<int, bool> checked;
  int comSelection = 1;  // COM02, as the dialog starts
  std::vector<RecordedMessage> messages;
  // How often the core let the window system keep alive.
  long keepAliveCalls = 0;
  // Every text ever set on a control, in order.
  std::map<int, std::vector<std::string>> textHistory;
  // Called as a message box is shown, before it is answered.
  std::function<void(const RecordedMessage&)> onMessage;
  // Called as a control's text is set.
  std::function<void(int id, const std::string& text)> onText;

  std::string Text(int id) const;
  bool Enabled(int id) const;
};

}  // namespace kr::platform
