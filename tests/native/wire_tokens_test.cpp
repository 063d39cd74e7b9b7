// Every fixed text and command code of the line, pinned byte for byte. The other tests
// build their expectations from the named constants; this table is where a wrong edit of a
// constant shows up.
#include <gtest/gtest.h>

#include <string>

#include "protocol/command_codes.h"
#include "protocol/tokens.h"

namespace kr {
namespace {

// A token as the utility sends or compares it: its characters and the zero byte.
template <size_t N>
std::string OnWire(const char (&text)[N]) {
  return std::string(text, N);
}

TEST(WireTokens, EveryTokenHasItsExactBytes) {
  const struct {
    std::string constant;
    std::string bytes;
  } kCases[] = {
      {OnWire(token::kEnter), std::string("E'M Sqkfvl Kxlatb\0", 18)},
      {OnWire(token::kExit), std::string("XW LM-Ljqs\0", 11)},
      {OnWire(token::kUpdateModeAnswer), std::string("QV GPS+BT\0", 10)},
      {OnWire(token::kUpdateOver), std::string("QV Update Over\0", 15)},
      {OnWire(token::kButton1Ok), std::string("Button1     OK\0", 15)},
      {OnWire(token::kButton2Ok), std::string("Button2     OK\0", 15)},
      {OnWire(token::kButton3Ok), std::string("Button3     OK\0", 15)},
      {OnWire(token::kAdError), std::string("AD  test error\0", 15)},
      {OnWire(token::kAdOk), std::string("AD  test    OK\0", 15)},
      {OnWire(token::kVibrationError), std::string("Vibration   Er\0", 15)},
      {OnWire(token::kVibrationOk), std::string("Vibration   OK\0", 15)},
      {OnWire(token::kChecksumOk), std::string("Checksum    OK\0", 15)},
      {OnWire(token::kChecksumError), std::string("Checksum Error\0", 15)},
      // The banner is searched for as text: no zero byte.
      {token::kDeviceBanner, "Quellmarsh Tech. Co. HX-RT410\r\n"},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.constant, c.bytes);
  EXPECT_EQ(std::string(token::kDeviceBanner).size(), 31u);
}

TEST(WireTokens, EveryCommandHasItsCodeBytes) {
  const struct {
    cmd::CommandCode code;
    uint8_t first, second;
  } kCases[] = {
      {cmd::kVoiceHeader, 0x55, 0xAA},    {cmd::kGpsHeader, 0x58, 0xAD},
      {cmd::kFirmwareHeader, 0x5D, 0xB2}, {cmd::kReadIdentity, 0x5B, 0xB0},
      {cmd::kWriteIdentity, 0x5C, 0xB1},  {cmd::kDumpFlash, 0x5E, 0xB3},
      {cmd::kLedTest, 0x78, 0x56},        {cmd::kAllWaveTest, 0x79, 0x57},
      {cmd::kOneWaveTest, 0x82, 0x5A},    {cmd::kButtonTest, 0x80, 0x58},
      {cmd::kAdTest, 0x81, 0x59},         {cmd::kVibrationTest, 0x83, 0x5B},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.code.first, c.first);
    EXPECT_EQ(c.code.second, c.second);
  }
}

}  // namespace
}  // namespace kr
