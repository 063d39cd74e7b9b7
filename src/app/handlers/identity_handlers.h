// The service fields of the identity record: "Write SN Info", "Set Default SN", "Increase SN".
#pragma once

namespace kr {

// What the operator is told of a serial number field that holds no number ("Write SN Info"
// and "Increase SN" alike).
inline constexpr char kSerialNumberError[] = "'nSerial Number' error, Try again";

// Click on "Write SN Info": enters update mode, checks the service fields and writes the
// record; the fields then show what the device stored.
void WriteIdentity();
// Click on "Set Default SN": the fields from "DefaultSN.Dat", or built-in values without it.
void OnSetDefaultSn();
// Click on "Increase SN": adds one to the serial number field.
void OnIncreaseSn();

}  // namespace kr
