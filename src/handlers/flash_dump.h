// "Dump flash data for compare": the device's whole flash into a file.
#pragma once

namespace kr {

inline constexpr char kDumpFileName[] = "Dump.bin";

// Click on "Dump flash data for compare": dumps into "Dump.bin" in the working directory.
void OnDumpFlash();
// The same into a file of the caller's choosing (the command line's --out).
void DumpFlashInto(const char* fileName);

}  // namespace kr
