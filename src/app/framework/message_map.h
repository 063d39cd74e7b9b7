// The message map of a dialog: a table of rows, each naming a message (and, for commands,
// the control and its notification) and the member function that handles it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <type_traits>

namespace kr::ui {

class Dialog;

using MessageHandler = LRESULT (*)(Dialog& dialog, WPARAM wParam, LPARAM lParam);

struct MessageMapEntry {
  UINT message;
  int controlId;      // WM_COMMAND only: the control
  UINT notification;  // WM_COMMAND only: the notification code
  MessageHandler handler;
};

struct MessageMap {
  const MessageMapEntry* entries;
  size_t count;
};

// Calls member F of dialog class D in one of the shapes handlers have:
//   void F()                 a click or a plain message;
//   void F(UINT, LPARAM)     WM_SYSCOMMAND, given the command and the cursor position;
//   R F() with R a handle    a message whose answer is a handle, WM_QUERYDRAGICON.
template <class D, auto F>
LRESULT CallMember(Dialog& dialog, WPARAM wParam, LPARAM lParam) {
  D& self = static_cast<D&>(dialog);
  if constexpr (std::is_invocable_v<decltype(F), D&, UINT, LPARAM>) {
    (self.*F)(static_cast<UINT>(wParam), lParam);
    return 0;
  } else if constexpr (std::is_void_v<std::invoke_result_t<decltype(F), D&>>) {
    (self.*F)();
    return 0;
  } else {
    return reinterpret_cast<LRESULT>((self.*F)());
  }
}

// A click on button `controlId`.
template <class D, auto F>
constexpr MessageMapEntry OnClicked(int controlId) {
  return {WM_COMMAND, controlId, BN_CLICKED, &CallMember<D, F>};
}

// A window message.
template <class D, auto F>
constexpr MessageMapEntry OnMessage(UINT message) {
  return {message, 0, 0, &CallMember<D, F>};
}

}  // namespace kr::ui
