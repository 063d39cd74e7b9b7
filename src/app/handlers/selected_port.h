// The port chosen in the COM list.
#pragma once

namespace kr {

// The COM number of the list's selection (item i is COM i + 1; no selection gives COM0).
int SelectedComNumber();
// Opens it at 115200 baud, closing any port first; "Can not Open COM" and the number when it
// will not open.
bool OpenSelectedPort();

}  // namespace kr
