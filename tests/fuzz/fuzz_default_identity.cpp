// "DefaultSN.Dat", the default identity file, as the operator leaves it in the working
// folder: the seven values its scan finds, and the click on "Set Default SN" that reads it.
#include <cstdio>
#include <string>

#include "app/handlers/controls.h"
#include "app/handlers/dialog_screen.h"
#include "app/handlers/identity_handlers.h"
#include "fuzz_check.h"
#include "identity/default_identity.h"
#include "platform/dialog_host.h"
#include "platform/recording/recording_dialog_host.h"
#include "work_folder.h"

namespace {

constexpr int kServiceFields[kr::kServiceFieldCount] = {
    kr::control::kCountry,  kr::control::kFwVersion,    kr::control::kHwVersion,
    kr::control::kDateCode, kr::control::kSerialNumber, kr::control::kDistributor,
    kr::control::kModel,
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnterOwnWorkFolder("kr-fuzz-default-identity");  // the file is read by its bare name
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto values = kr::ParseDefaultIdentity(text);
  for (const std::string& value : values) {
    FUZZ_CHECK(value.find(';') == std::string::npos);  // a value ends before its ';'
    FUZZ_CHECK(value.empty() || value[0] != ' ');      // spaces after the ':' are skipped
    FUZZ_CHECK(text.find(value) != std::string::npos);
  }

  FILE* file = std::fopen("DefaultSN.Dat", "wb");
  FUZZ_CHECK(file && std::fwrite(data, 1, size, file) == size && std::fclose(file) == 0);
  kr::platform::RecordingDialogHost dialog;
  kr::platform::InstallDialogHost(&dialog);
  kr::DialogScreenScope screen;  // what the core tells shows on the dialog
  kr::OnSetDefaultSn();
  kr::platform::InstallDialogHost(nullptr);
  // The click shows exactly what the scan finds, field for field, and says nothing.
  FUZZ_CHECK(dialog.messages.empty());
  for (int i = 0; i < kr::kServiceFieldCount; ++i)
    FUZZ_CHECK(dialog.Text(kServiceFields[i]) == values[size_t(i)]);
  return 0;
}
