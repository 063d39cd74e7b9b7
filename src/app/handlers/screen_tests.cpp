// The factory tests' events on screen: the status line's progress, the test log, the GPS
// text and its activity line.
#include <string>

#include "app/handlers/controls.h"
#include "app/handlers/dialog_screen.h"
#include "app/handlers/status_line.h"
#include "app/handlers/test_log.h"
#include "platform/dialog_host.h"

namespace kr {
namespace {

constexpr char kLineEnd[] = "\r\n";

// What the status line shows while a test runs, and once its device said it is over.
struct TestTexts {
  const char* running;
  const char* over;  // null: nothing more
};
TestTexts TextsOf(FactoryTest test) {
  switch (test) {
    case FactoryTest::kLed:
      return {"Please check  LED .....", nullptr};
    case FactoryTest::kAllWave:
      return {" Test all wave .....", " Test all wave over....."};
    case FactoryTest::kOneWave:
      return {" Test one wave .....", " Test one wave over....."};
    case FactoryTest::kButtons:
      return {"Please Press Button ..... ", nullptr};
    case FactoryTest::kAd:
      return {"AD Test ..... ", nullptr};
    case FactoryTest::kVibration:
      return {"Vibration Test ..... ", nullptr};
    case FactoryTest::kGps:
      return {"GPS Test ..... ", nullptr};
  }
  return {"", nullptr};
}

// The AD and vibration verdicts.
const char* PassText(FactoryTest test) {
  return test == FactoryTest::kAd ? "AD OK   " : "Vibration OK   ";
}
const char* FailText(FactoryTest test) {
  return test == FactoryTest::kAd ? "AD Error   " : "Vibration Error   ";
}

struct ButtonTexts {
  const char* ok;
  const char* error;
};
constexpr ButtonTexts kButtons[] = {
    {"Button1 OK   ,", "Button1 -- Error   "},
    {"Button2 OK   ,", "Button2 -- Error   "},
    {"Button3 OK   ", "Button3 -- Error   "},
};

constexpr char kGpsError[] = "GPS Error\r\n";
constexpr char kGpsTesting[] = " Testing .............";
constexpr char kGpsTestOver[] = "GPS Test over ..... ";

// The status line of the test under way, as it grows.
std::string progress;

void ShowGpsText(const Event& event) {
  platform::DialogHost& dialog = platform::Dialog();
  dialog.SetControlText(control::kGpsText, event.text);
  if (event.lost) {
    // What arrived is shown, but a device gone in the middle gets no verdict either way.
    dialog.SetControlText(control::kGpsActivity, "");
    return;
  }
  if (event.text.empty()) {
    AppendTestLog(kGpsError);
    ShowTestLog();
  }
  const std::string verdict = event.misplaced ? kGpsError : "";  // one line however many '$'
  if (!verdict.empty()) {
    AppendTestLog(verdict);
    ShowTestLog();
  }
  ShowStatus(kGpsTestOver + verdict);
  dialog.SetControlText(control::kGpsActivity, "");
}

}  // namespace

bool ShowTestEvent(const Event& event) {
  platform::DialogHost& dialog = platform::Dialog();
  switch (event.kind) {
    case EventKind::kTestPreparing:
      dialog.SetControlText(control::kGpsText, "");
      return true;
    case EventKind::kTestStarted:
      progress = TextsOf(event.test).running;
      ShowStatus(progress);
      // The button prompt stays on show until the first button reports.
      if (event.test == FactoryTest::kButtons) progress.clear();
      if (event.test == FactoryTest::kGps)
        dialog.SetControlText(control::kGpsActivity, kGpsTesting);
      return true;
    case EventKind::kTestOver:
      if (event.test == FactoryTest::kButtons) {
        AppendTestLog(kLineEnd);
        ShowTestLog();
      } else if (const char* over = TextsOf(event.test).over) {
        ShowStatus(over);
      }
      return true;
    case EventKind::kButtonReported:
      progress += kButtons[event.index].ok;  // a button reported twice shows twice
      ShowStatus(progress);
      return true;
    case EventKind::kButtonMissing:
      progress += kButtons[event.index].error;
      AppendTestLog(kButtons[event.index].error);
      ShowStatus(progress);
      return true;
    case EventKind::kTestPassed:
      progress += PassText(event.test);
      ShowStatus(progress);
      return true;
    case EventKind::kTestFailed:
      progress += FailText(event.test);
      ShowStatus(progress);
      AppendTestLog(progress + kLineEnd);
      ShowTestLog();
      return true;
    case EventKind::kGpsTextRead:
      ShowGpsText(event);
      return true;
    case EventKind::kAutoRunStarted:
      ResetTestLog();
      ShowTestLog();
      return true;
    default:
      return false;
  }
}

}  // namespace kr
