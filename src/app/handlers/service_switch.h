// The service switch: check box 1035 with the access code typed into 1033 enables the
// upgrade functions "Write GSP Sample data", "Firmware Upgrade" and "Dump flash data for
// compare"; unticking it disables them again.
#pragma once

#include <cstddef>
#include <string>

namespace kr {

// Two letters, compared with case.
inline constexpr char kServiceAccessCode[] = "Qm";

// At most this many characters of 1033 are read.
inline constexpr size_t kAccessCodeRoom = 31;

bool AccessCodeAccepted(const std::string& typed);

// The tick of the service switch, read from the dialog found by its title (non-zero when
// ticked).
int KernelFunctionEnabled();

// Click on the service switch "Enable upgrade kernel function".
void OnEnableKernelFunction();

}  // namespace kr
