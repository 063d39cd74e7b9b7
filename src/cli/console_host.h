// The dialog seam for the command line: the service fields and check boxes hold what the
// options say, status texts become status events, and message boxes become one-line
// messages whose meaning decides the exit status.
#pragma once

#include <map>
#include <string>

#include "cli/exit_codes.h"
#include "cli/reporter.h"
#include "platform/dialog_host.h"

namespace kr::cli {

class ConsoleHost final : public platform::DialogHost {
 public:
  explicit ConsoleHost(Reporter& reporter) : reporter_(reporter) {}

  void SetControlText(int id, const std::string& text) override;
  std::string GetControlText(int id, size_t room) override;
  void EnableControl(int, bool) override {}
  bool IsChecked(int id) override;
  int ComListSelection() override { return comSelection; }
  void ShowMessage(const std::string& text, const char* caption,
                   platform::MessageOwner owner) override;
  void KeepAlive() override {}

  std::string Text(int id) const;

  // What the front end puts in place of the dialog's controls.
  std::map<int, std::string> texts;
  std::map<int, bool> checked;
  int comSelection = -1;
  // The exit status of a message this program does not know (a refused field, say).
  ExitCode unknownMessage = kExitDeviceRefused;

  // The exit status of the first failure shown, kExitOk when there was none.
  ExitCode Failure() const { return failure_; }
  const std::string& FailureText() const { return failureText_; }
  // Forgets the failure shown so far (before trying again).
  void ForgetFailure() {
    failure_ = kExitOk;
    failureText_.clear();
  }
  // The text of the last message shown.
  const std::string& LastMessage() const { return lastMessage_; }

 private:
  Reporter& reporter_;
  ExitCode failure_ = kExitOk;
  std::string failureText_;
  std::string lastMessage_;
};

}  // namespace kr::cli
