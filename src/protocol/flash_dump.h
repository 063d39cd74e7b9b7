#pragma once

namespace kr {

// Copies the device's whole flash into "Dump.bin" in the working directory.
void OnDumpFlash();

}  // namespace kr
