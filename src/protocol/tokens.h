// Fixed texts on the line. Every one travels with its terminating zero byte, and every
// comparison covers it, so each size below counts the zero byte.
#pragma once

#include <cstddef>

namespace kr::token {

// Sent by the utility.
inline constexpr char kEnter[] = "E'M Sqkfvl Kxlatb";  // 18 bytes on the wire
inline constexpr char kExit[] = "XW LM-Ljqs";          // 11 bytes on the wire

// The device's answer to the enter token: 10 bytes compared.
inline constexpr char kUpdateModeAnswer[] = "QV GPS+BT";

// The device's 15-byte replies: 14 characters and the zero byte.
inline constexpr size_t kReplySize = 15;
inline constexpr char kUpdateOver[] = "QV Update Over";
inline constexpr char kButton1Ok[] = "Button1     OK";
inline constexpr char kButton2Ok[] = "Button2     OK";
inline constexpr char kButton3Ok[] = "Button3     OK";
inline constexpr char kAdError[] = "AD  test error";
inline constexpr char kAdOk[] = "AD  test    OK";
inline constexpr char kVibrationError[] = "Vibration   Er";
inline constexpr char kVibrationOk[] = "Vibration   OK";
inline constexpr char kChecksumOk[] = "Checksum    OK";
inline constexpr char kChecksumError[] = "Checksum Error";

// The device's identification banner, sent by itself while idle.
inline constexpr char kDeviceBanner[] = "Quellmarsh Tech. Co. HX-RT410\r\n";

static_assert(sizeof kEnter == 18 && sizeof kExit == 11 && sizeof kUpdateModeAnswer == 10);
static_assert(sizeof kUpdateOver == kReplySize && sizeof kChecksumError == kReplySize &&
              sizeof kButton1Ok == kReplySize && sizeof kVibrationError == kReplySize);

}  // namespace kr::token
