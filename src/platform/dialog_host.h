// What the core asks of the window system. The core never touches a window itself: it goes
// through the one installed DialogHost (Win32 in the product, a recording host in tests).
#pragma once

#include <cstddef>
#include <string>

namespace kr::platform {

// Who owns a message box.
enum class MessageOwner {
  kThisDialog,     // the main dialog, from one of its own handlers
  kDialogByTitle,  // the main dialog, looked up by its window title
  kNone,           // no owner window
};

class DialogHost {
 public:
  virtual ~DialogHost() = default;

  // Replaces the whole text of a control of the main dialog, and shows it at once: the
  // exchanges with the device run without returning to the message loop.
  virtual void SetControlText(int id, const std::string& text) = 0;
  // Copies at most room characters of a control's text (like GetDlgItemTextA with a buffer
  // of room + 1).
  virtual std::string GetControlText(int id, size_t room) = 0;
  virtual void EnableControl(int id, bool enable) = 0;
  virtual bool IsChecked(int id) = 0;
  // Index of the selected item of the COM list, or -1 when none is selected.
  virtual int ComListSelection() = 0;
  // A modal message box with one OK button. A null caption leaves the platform's default.
  virtual void ShowMessage(const std::string& text, const char* caption, MessageOwner owner) = 0;
  // Called at every read, write and wait step of an exchange with the device: lets the
  // window system do what must not wait for the exchange (painting, messages sent by other
  // programs) without taking any input.
  virtual void KeepAlive() = 0;
};

// The host the core talks to. The application or a test installs it before anything runs.
DialogHost& Dialog();
void InstallDialogHost(DialogHost* host);

}  // namespace kr::platform
