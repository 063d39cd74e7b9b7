// Every click of the message map reaches its handler: with no device attached and none of
// the input files present, each handler ends in its own first failure, which tells them apart
// (the device tests all stop at the same one: the device does not enter update mode).
#include <vector>

#include "app/dialog_ids.h"
#include "main_dialog_fixture.h"
#include "modal_watcher.h"

namespace kr::test {
namespace {

struct Box {
  std::wstring caption;
  std::wstring text;
};

struct ClickCase {
  int id;
  std::vector<Box> boxes;  // the message boxes, in order
};

const Box kNoUpdateMode{L"Info", L"Device can not into update mode"};

std::vector<ClickCase> Cases() {
  return {
      {IDC_UPDATE_WAVE, {{L"Error", L"Uncompleted wave files,please check it ... "}}},
      {IDC_WRITE_GPS_SAMPLE,
       {{L"Error", L"Uncompleted GPS sample data file,please check it ... "}}},
      {IDC_AUTO_OPEN, {{L"Info", L"Can not get KR device com port "}}},
      {IDC_LED_TEST, {kNoUpdateMode}},
      {IDC_ALL_WAVE_TEST, {kNoUpdateMode}},
      {IDC_BUTTON_TEST, {kNoUpdateMode}},
      {IDC_WRITE_SN, {kNoUpdateMode}},
      {IDC_SET_DEFAULT_SN, {{L"Info", L"Can not open Default SN  file"}}},
      {IDC_FIRMWARE_UPGRADE,
       {{L"Info", L"Device connection lost, please check the USB cable and try again ... "}}},
      {IDC_GPS_TEST, {{L"Error", L"Can not Open COM2"}}},
      {IDC_AD_TEST, {kNoUpdateMode}},
      {IDC_ONE_WAVE_TEST, {kNoUpdateMode}},
      {IDC_DUMP_FLASH, {kNoUpdateMode}},
      {IDC_VIBRATION_TEST, {kNoUpdateMode}},
      {IDC_AUTO_TEST,
       {{L"Error", L"Can not Open COM2"}, kNoUpdateMode, {L"Info", L"'FW_Ver Error"}}},
  };
}

void PrintTo(const ClickCase& c, std::ostream* out) {
  *out << "control " << c.id;
}

class MessageMapTest : public MainDialogTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(MessageMapTest, ClickReachesItsHandler) {
  ModalWatcher watcher;
  Click(GetParam().id);
  const std::vector<SeenWindow> seen = watcher.Seen();
  ASSERT_EQ(seen.size(), GetParam().boxes.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].caption, GetParam().boxes[i].caption);
    EXPECT_EQ(seen[i].text, GetParam().boxes[i].text);
  }
}

INSTANTIATE_TEST_SUITE_P(Clicks, MessageMapTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::to_string(info.param.id); });

using IncreaseSnTest = MainDialogTest;

TEST_F(IncreaseSnTest, ClickAddsOneToTheSerialNumber) {
  SetText(IDC_SERIAL_NUMBER, L"41");
  Click(IDC_INCREASE_SN);
  EXPECT_EQ(Text(IDC_SERIAL_NUMBER), L"42");
}

}  // namespace
}  // namespace kr::test
