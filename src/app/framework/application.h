// The application base: one object per process, started from WinMain.
#pragma once

#include <windows.h>

namespace kr::ui {

class Dialog;

class Application {
 public:
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The one application object, or null before it is constructed.
  static Application* Current();

  // Start-up. False ends the application at once; true enters its message loop.
  virtual bool InitInstance() = 0;
  // Runs InitInstance and, when it asks for one, the message loop; returns the exit code.
  int Run();

  Dialog* MainWindow() const { return mainWindow_; }
  void SetMainWindow(Dialog* window) { mainWindow_ = window; }

 private:
  Dialog* mainWindow_ = nullptr;
};

}  // namespace kr::ui
