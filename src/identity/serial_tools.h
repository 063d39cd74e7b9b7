#pragma once

namespace kr {

// Click on "Increase SN": adds one to the serial number field.
void OnIncreaseSn();

}  // namespace kr
