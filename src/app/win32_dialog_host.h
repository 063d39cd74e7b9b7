// The Win32 dialog host, which the application installs at start; defined with the Win32
// backend in platform/win32/dialog_host_win32.cpp.
#pragma once

#include "platform/dialog_host.h"

namespace kr::platform {

DialogHost& Win32DialogHost();

}  // namespace kr::platform
