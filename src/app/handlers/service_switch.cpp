#include "app/handlers/service_switch.h"

#include "app/dialog_ids.h"
#include "platform/dialog_host.h"

namespace kr {
namespace {

constexpr int kSwitchedControls[] = {IDC_WRITE_GPS_SAMPLE, IDC_FIRMWARE_UPGRADE, IDC_DUMP_FLASH};

void EnableSwitchedControls(bool enable) {
  for (int id : kSwitchedControls) platform::Dialog().EnableControl(id, enable);
}

}  // namespace

int KernelFunctionEnabled() {
  return platform::Dialog().IsChecked(IDC_KERNEL_SWITCH) ? 1 : 0;
}

bool AccessCodeAccepted(const std::string& typed) {
  return typed == kServiceAccessCode;
}

// The box is an automatic check box: its tick has already changed when the click arrives.
// A wrong code leaves everything as it was, and nothing is ever reported.
void OnEnableKernelFunction() {
  if (!KernelFunctionEnabled()) {
    EnableSwitchedControls(false);
    return;
  }
  const std::string typed = platform::Dialog().GetControlText(IDC_ACCESS_CODE, kAccessCodeRoom);
  if (!AccessCodeAccepted(typed)) return;
  EnableSwitchedControls(true);
}

}  // namespace kr
