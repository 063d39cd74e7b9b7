// The device's own reading of the serial protocol: what it announces, the tokens it takes
// and gives, and the length of a command frame. Kept apart from the utility's sources on
// purpose, so that a misreading on either side shows up as a failing test.
#pragma once

#include <cstddef>

namespace krsim::wire {

// Sent while idle, without a zero byte.
inline constexpr char kBanner[] = "Quellmarsh Tech. Co. HX-RT410\r\n";

// Taken from the utility, each with its zero byte.
inline constexpr char kEnter[] = "E'M Sqkfvl Kxlatb";
inline constexpr char kExit[] = "XW LM-Ljqs";

// Given to the utility, each with its zero byte.
inline constexpr char kUpdateModeAnswer[] = "QV GPS+BT";
inline constexpr char kUpdateOver[] = "QV Update Over";
inline constexpr char kChecksumOk[] = "Checksum    OK";
inline constexpr char kChecksumError[] = "Checksum Error";
inline constexpr char kButtonOk[3][15] = {"Button1     OK", "Button2     OK", "Button3     OK"};
inline constexpr char kAdOk[] = "AD  test    OK";
inline constexpr char kAdError[] = "AD  test error";
inline constexpr char kVibrationOk[] = "Vibration   OK";
inline constexpr char kVibrationError[] = "Vibration   Er";

// Every reply token is 14 characters and a zero byte.
inline constexpr size_t kReplySize = 15;

// Two code bytes, a 32-bit little-endian argument, a trailer byte.
inline constexpr size_t kFrameSize = 7;

static_assert(sizeof kEnter == 18 && sizeof kExit == 11 && sizeof kUpdateModeAnswer == 10);
static_assert(sizeof kUpdateOver == kReplySize && sizeof kChecksumError == kReplySize);

}  // namespace krsim::wire
