// The service switch: box 1035 with the access code in 1033 enables the three upgrade
// functions; anything but the exact code changes nothing; unticking disables them.
#include <cwctype>
#include <vector>

#include "app/bound_controls.h"
#include "app/dialog_ids.h"
#include "app/handlers/service_switch.h"
#include "main_dialog_fixture.h"
#include "modal_watcher.h"

namespace kr::test {
namespace {

// The three controls the switch turns on and off. They are set before each click, checked after
// it, and skipped when the other bound controls are compared.
const int kSwitched[] = {IDC_WRITE_GPS_SAMPLE, IDC_FIRMWARE_UPGRADE, IDC_DUMP_FLASH};

// One case: the state forced on the three controls and on the box before the click, the text left
// in the code field, and the state the three controls must have afterwards.
struct SwitchCase {
  const char* name;
  bool enabledBefore;  // the three controls, before the click
  bool ticked;         // the box, after the click
  std::wstring typed;  // the text of 1033
  bool enabledAfter;
};

// Copies the character array without its terminating null (sizeof minus one), so the string holds
// exactly the code's characters.
std::wstring Code() {
  return std::wstring(kServiceAccessCode, kServiceAccessCode + sizeof kServiceAccessCode - 1);
}

// Flips the case of each letter, e.g. L"aB" becomes L"Ab". towupper leaves characters that are not
// letters as they are.
std::wstring Swapped(std::wstring text) {
  for (wchar_t& c : text) c = iswupper(c) ? towlower(c) : towupper(c);
  return text;
}

// Cases with wrong text start disabled, so any enabling shows up. The "xy" case starts enabled to
// show that a wrong code does not disable them either. The unticking cases expect disabled even
// with the right code. The "Three" case is three characters only because the code has two (see
// IsTwoLetters).
std::vector<SwitchCase> Cases() {
  const std::wstring code = Code();
  return {
      {"RightCodeEnables", false, true, code, true},
      {"OneCharacterChangesNothing", false, true, code.substr(0, 1), false},
      {"ThreeCharactersChangeNothing", false, true, code + code.substr(0, 1), false},
      {"SwappedCaseChangesNothing", false, true, Swapped(code), false},
      {"SecondLetterCaseChangesNothing", false, true, code.substr(0, 1) + Swapped(code.substr(1)),
       false},
      {"EmptyChangesNothing", false, true, L"", false},
      {"WrongCodeLeavesThemEnabled", true, true, L"xy", true},
      {"UntickingDisables", true, false, code, false},
      {"UntickingDisablesWhateverTheText", true, false, L"", false},
  };
}

// gtest uses this to print a case by its name rather than as raw bytes.
void PrintTo(const SwitchCase& c, std::ostream* out) {
  *out << c.name;
}

class ServiceSwitchTest : public MainDialogTest,
                          public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(ServiceSwitchTest, SetsTheThreeUpgradeControls) {
  const SwitchCase& c = GetParam();
  for (int id : kSwitched) ::EnableWindow(Control(id), c.enabledBefore);
  // Every other bound control keeps its state.
  std::vector<bool> othersBefore;
  // Saved in the order of boundControls, so the check after the click can compare each entry by
  // its index.
  for (const ui::Window& bound : boundControls) othersBefore.push_back(bound.IsWindowEnabled());

  SetText(IDC_ACCESS_CODE, c.typed);
  ::CheckDlgButton(dialog(), IDC_KERNEL_SWITCH, c.ticked ? BST_CHECKED : BST_UNCHECKED);
  // Made before the click so that any message box the handler opens is recorded.
  ModalWatcher watcher;
  Click(IDC_KERNEL_SWITCH);

  for (int id : kSwitched) EXPECT_EQ(Enabled(id), c.enabledAfter) << "control " << id;
  for (size_t i = 0; i < std::size(boundControls); ++i) {
    const int id = boundControls[i].ControlId();
    if (id == kSwitched[0] || id == kSwitched[1] || id == kSwitched[2]) continue;
    EXPECT_EQ(boundControls[i].IsWindowEnabled(), othersBefore[i]) << "control " << id;
  }
  EXPECT_TRUE(watcher.Seen().empty()) << "the switch shows no message";
}

INSTANTIATE_TEST_SUITE_P(Cases, ServiceSwitchTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The cases above rely on a code of exactly two letters: one character is too short, code plus one
// is three, and swapping case changes both characters.
TEST(AccessCodeTest, IsTwoLetters) {
  ASSERT_EQ(sizeof kServiceAccessCode - 1, 2u);
  EXPECT_TRUE(iswalpha(kServiceAccessCode[0]) && iswalpha(kServiceAccessCode[1]));
}

}  // namespace
}  // namespace kr::test
