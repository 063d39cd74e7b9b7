// "Dump flash data for compare": the device's whole flash into "Dump.bin".
#pragma once

namespace kr {

inline constexpr char kDumpFileName[] = "Dump.bin";

void OnDumpFlash();

}  // namespace kr
