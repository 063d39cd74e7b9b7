// KrUpgrade.exe as a process of its own, driven from outside as an operator drives it: clicks
// posted to its dialog (they wait in its queue while a handler talks to the device), control
// texts read back, its message boxes found and answered with OK.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "wine_sim.h"

namespace kr::test {

struct MessageBoxSeen {
  HWND window = nullptr;
  HWND owner = nullptr;
  std::string caption;
  std::string text;  // the static texts, joined by '\n'
};

class UtilityProcess {
 public:
  UtilityProcess() = default;
  // Ends the program if it still runs.
  ~UtilityProcess();
  UtilityProcess(const UtilityProcess&) = delete;
  UtilityProcess& operator=(const UtilityProcess&) = delete;

  // Starts the program with `workFolder` (a Windows path) as its working folder and waits
  // until its dialog shows. False, with the reason in `error`, when it does not.
  bool Start(const std::string& workFolder, std::string* error);

  HWND Dialog() const { return dialog_; }
  // Posts the notification of a click on button `id`, as the button itself sends it.
  void Click(int id) const;
  // The control's text, asked of the dialog's own thread (which answers also while a
  // handler talks to the device); empty when no answer comes within a second.
  std::string Text(int id) const;
  // The text that the window system keeps for the control (static controls and buttons),
  // readable while a handler runs.
  std::string StoredText(int id) const;
  bool Enabled(int id) const;

  // A message box (or any other dialog-class window) of the program besides its main
  // dialog, or nothing.
  std::optional<MessageBoxSeen> FindMessageBox() const;
  std::optional<MessageBoxSeen> WaitForMessageBox(Milliseconds limit) const;
  // Presses OK.
  static void Dismiss(const MessageBoxSeen& box);

  // The exit status once the program has ended within `limit`.
  std::optional<DWORD> WaitExit(Milliseconds limit);
  bool Running() const;

 private:
  HANDLE process_ = nullptr;
  DWORD processId_ = 0;
  HWND dialog_ = nullptr;
};

}  // namespace kr::test
