// The Win32 dialog host, which the application installs at start: finds the main dialog by
// its title and acts on its controls through user32.
#pragma once

#include "platform/dialog_host.h"

namespace kr {

platform::DialogHost& Win32DialogHost();

}  // namespace kr
