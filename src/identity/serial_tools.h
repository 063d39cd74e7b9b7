#pragma once

namespace kr {

inline constexpr char kSerialNumberError[] = "'nSerial Number' error, Try again";

// Click on "Increase SN": adds one to the serial number field.
void OnIncreaseSn();

}  // namespace kr
