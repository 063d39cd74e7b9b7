/*
 * Tracks the single application object and runs its start-up and message loop.
 */
#include "app/framework/application.h"

namespace kr::ui {
namespace {

Application* currentApplication = nullptr;

}  // namespace

Application::Application() {
  currentApplication = this;
}

Application::~Application() {
  // Only the registered object clears the pointer.
  if (currentApplication == this) currentApplication = nullptr;
}

Application* Application::Current() {
  return currentApplication;
}

int Application::Run() {
  if (!InitInstance()) return 0;
  MSG message;
  // GetMessageW returns 0 on WM_QUIT and -1 on error, and either one ends the loop.
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  // WM_QUIT carries the exit code in wParam.
  return static_cast<int>(message.wParam);
}

}  // namespace kr::ui
