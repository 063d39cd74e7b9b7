// "Dump flash data for compare": the device's whole flash into a file.
#pragma once

namespace kr {

// What the operator is told.
inline constexpr char kCannotOpenDumpFile[] = "Can not open save dump file";
inline constexpr char kDumpWriteFailed[] =
    "Can not write ' Dump.Bin ' completely, please check the disk and dump again ... ";
inline constexpr char kDumpDone[] = "Dump into ' Dump.Bin ' successfull";

inline constexpr char kDumpFileName[] = "Dump.bin";

// Click on "Dump flash data for compare": dumps into "Dump.bin" in the working directory.
void OnDumpFlash();
// The same into a file of the caller's choosing (the command line's --out).
void DumpFlashInto(const char* fileName);

}  // namespace kr
