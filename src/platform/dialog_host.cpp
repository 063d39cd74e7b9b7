#include "platform/dialog_host.h"

namespace kr::platform {
namespace {

// Stands in until a host is installed, so a stray call never dereferences null.
class DetachedHost final : public DialogHost {
 public:
  void SetControlText(int, const std::string&) override {}
  std::string GetControlText(int, size_t) override { return {}; }
  void EnableControl(int, bool) override {}
  bool IsChecked(int) override { return false; }
  int ComListSelection() override { return -1; }
  void ShowMessage(const std::string&, const char*, MessageOwner) override {}
  void KeepAlive() override {}
};

DetachedHost detachedHost;
DialogHost* installedHost = &detachedHost;

}  // namespace

DialogHost& Dialog() {
  return *installedHost;
}

void InstallDialogHost(DialogHost* host) {
  installedHost = host ? host : &detachedHost;
}

}  // namespace kr::platform
