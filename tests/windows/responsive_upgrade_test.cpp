// A firmware upgrade at the real line rate (kr-sim --baud-pace: about six seconds of upload,
// then the verdict and the programming wait of four to six seconds), watched from this
// process as another program would watch it: the dialog answers every message sent to it, its
// status texts can be read through it as they are set, it paints (the screenshot upgrade.bmp is
// taken meanwhile), and an "Exit" sent to it in the middle does not cut the upload short.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "answer_times.h"
#include "app/dialog_ids.h"
#include "end_to_end_fixture.h"
#include "screen_capture.h"

namespace kr::test {
namespace {

// Where the screenshot is taken: well into the paced part of the upload.
constexpr int kScreenshotPage = 300;
// Pages whose text this process must have read through the dialog. Behind a pty the
// chunks go out in bursts: the line takes some 8 KB (125 pages) within a moment, then
// nothing for 0.7 s while kr-sim reads them at line rate. The texts of a burst follow each
// other within microseconds; the last one of each stays up for the pause. The upload has
// eight bursts.
constexpr size_t kPagesReadAtLeast = 8;

std::string Narrow(const wchar_t* text) {
  std::string narrow;
  for (; *text; ++text) narrow += *text < 0x80 ? char(*text) : '?';
  return narrow;
}

// One look at the status line: the text the window system kept before, the text the dialog
// answered, the text kept after.
struct Look {
  std::string before, answered, after;
  bool wasAnswered;
};

class Responsive : public EndToEnd {
 protected:
  // Where a status text stands in the upgrade: the line shown before it (0), erasing (1),
  // the page numbers (2 to 1023), programming (1024); -1 for a text it never shows.
  int Progress(const std::string& text) const {
    if (text == before_) return 0;
    if (text == kEraseText) return 1;
    if (PageNumber(text) >= 2) return PageNumber(text);
    if (text == kProgrammingText) return 1024;
    return -1;
  }

  std::string before_;
};

TEST_F(Responsive, AnUpgradeAtLineRateAnswersPaintsAndIsNotCutShortByExit) {
  const std::string saved = device.UnixPath("upload.bin");
  ASSERT_NO_FATAL_FAILURE(StartDevice({"--baud-pace", "--save-upload", saved}));
  ASSERT_NO_FATAL_FAILURE(StartUtility());
  ASSERT_NO_FATAL_FAILURE(Connect());
  HWND dialog = utility.Dialog();
  HWND status = ::GetDlgItem(dialog, IDC_STATUS);
  before_ = utility.StoredText(IDC_STATUS);

  AnswerTimes times;
  std::vector<Look> looks;
  Asker asker([&] {
    DWORD_PTR ignored = 0;
    times.Send(dialog, WM_NULL, 0, 0, &ignored);
    wchar_t text[256] = {};
    Look look;
    look.before = utility.StoredText(IDC_STATUS);
    look.wasAnswered =
        times.Send(status, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text), &ignored);
    look.answered = Narrow(text);
    look.after = utility.StoredText(IDC_STATUS);
    looks.push_back(look);
  });

  utility.Click(IDC_FIRMWARE_UPGRADE);
  ASSERT_TRUE(
      WaitUntil([&] { return PageNumber(utility.StoredText(IDC_STATUS)) >= kScreenshotPage; },
                kUpgradeLimit, Milliseconds(1)))
      << "the upload did not get to page " << kScreenshotPage;
  RECT area;
  ::GetWindowRect(dialog, &area);
  EXPECT_TRUE(SaveScreenArea(area, "upgrade.bmp"));
  std::printf("Screenshot of the dialog during an upgrade: %s\n",
              DescribePath("upgrade.bmp").c_str());

  // "Exit" in the middle: answered at once, and acted on only after the exchange.
  AnswerTimes exitTimes;
  DWORD_PTR ignored = 0;
  EXPECT_TRUE(exitTimes.Send(dialog, WM_COMMAND, MAKEWPARAM(IDC_EXIT, BN_CLICKED),
                             reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDC_EXIT)), &ignored))
      << "Exit was not answered";

  std::optional<MessageBoxSeen> box;
  const std::vector<std::string> texts = SampleStatusUntilMessageBox(kUpgradeLimit, &box);
  asker.Stop();
  ASSERT_TRUE(box) << "no finish message";
  EXPECT_EQ(box->text, "F/W Upgrade Finish, Please Remove USB Cable");
  UtilityProcess::Dismiss(*box);
  EXPECT_EQ(utility.WaitExit(kExitLimit), std::optional<DWORD>(1));

  std::printf("Answers during the upgrade: %s; Exit answered in %s\n", times.Figures().c_str(),
              exitTimes.Figures().c_str());
  EXPECT_TRUE(times.WithinBound()) << times.Figures();

  // Every answer is the text as set at that moment: no older than what the window system
  // kept just before the question, no newer than just after it.
  std::vector<int> pagesRead;
  for (const Look& look : looks) {
    if (!look.wasAnswered) continue;
    const int answered = Progress(look.answered);
    ASSERT_NE(answered, -1) << "the dialog answered \"" << look.answered << "\"";
    EXPECT_LE(Progress(look.before), answered) << look.before << " / " << look.answered;
    EXPECT_LE(answered, Progress(look.after)) << look.answered << " / " << look.after;
    if (answered >= 2 && answered <= 1023 && (pagesRead.empty() || pagesRead.back() != answered))
      pagesRead.push_back(answered);
  }
  std::printf("Page texts read through the dialog: %zu\n", pagesRead.size());
  EXPECT_GE(pagesRead.size(), kPagesReadAtLeast);
  EXPECT_TRUE(std::is_sorted(pagesRead.begin(), pagesRead.end()));
  ASSERT_FALSE(pagesRead.empty());
  EXPECT_EQ(pagesRead.back(), 1023);
  EXPECT_EQ(texts.back(), kProgrammingText);

  // The upload went out whole, followed by one exit token: the Exit sent meanwhile neither
  // ended the exchange early nor sent a second one.
  const std::string received = device.ReceivedBytes();
  const std::string tail = ExpectedFirmwarePayload() + ExitToken();
  ASSERT_GE(received.size(), tail.size());
  EXPECT_TRUE(received.compare(received.size() - tail.size(), tail.size(), tail) == 0)
      << "the upload did not end with the whole image and the exit token";
  EXPECT_EQ(received.find(ExitToken()), received.size() - ExitToken().size());
  const std::string upload = device.WaitForReport("upload ", Milliseconds(5000));
  EXPECT_NE(upload.find(" verdict=ok "), std::string::npos) << upload;
}

}  // namespace
}  // namespace kr::test
