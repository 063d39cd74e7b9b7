#pragma once

namespace kr {

bool LoadGpsPayload();
// Click on "Write GSP Sample data".
void OnWriteGpsSample();

}  // namespace kr
