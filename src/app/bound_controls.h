// The window objects of the main dialog's bound controls. Process-wide: any function of the
// program enables or disables those controls through them, and the COM list takes its list
// requests through its object.
#pragma once

#include <cstddef>

#include "app/framework/window.h"

namespace kr {

inline constexpr size_t kBoundControlCount = 24;

// The control identifiers, in binding order.
extern const int kBoundControlIds[kBoundControlCount];

extern ui::Window boundControls[kBoundControlCount];

// The object bound to control `id`, or null when that control has none.
ui::Window* BoundControl(int id);

// Attaches every object to its control of `dialog`, in binding order.
void BindControls(HWND dialog);

}  // namespace kr
