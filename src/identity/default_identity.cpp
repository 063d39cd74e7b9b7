#include "identity/default_identity.h"

#include <cstdio>
#include <memory>
#include <new>

#include "platform/dialog_host.h"
#include "platform/dialog_ids.h"

namespace kr {
namespace {

constexpr char kDefaultFileName[] = "DefaultSN.Dat";
constexpr char kCannotOpenDefault[] = "Can not open Default SN  file";
constexpr char kMemoryNotEnough[] = "Memory not enough 0";

constexpr int kServiceFields[kServiceFieldCount] = {
    IDC_COUNTRY,       IDC_FW_VERSION,  IDC_HW_VERSION, IDC_DATE_CODE,
    IDC_SERIAL_NUMBER, IDC_DISTRIBUTOR, IDC_MODEL,
};
constexpr const char* kBuiltInDefaults[kServiceFieldCount] = {
    "0", "00.0", "00.0", "20", "0", "Quellmarsh Tech. Co.", "HX-RT400 Ver001",
};

void ShowMessage(const char* text) {
  platform::Dialog().ShowMessage(text, "Info", platform::MessageOwner::kThisDialog);
}

}  // namespace

std::array<std::string, kServiceFieldCount> ParseDefaultIdentity(const std::string& text) {
  std::array<std::string, kServiceFieldCount> values;
  size_t from = 0;
  for (std::string& value : values) {
    const size_t colon = text.find(':', from);
    if (colon == std::string::npos) break;
    size_t start = colon + 1;
    while (start < text.size() && text[start] == ' ') ++start;
    const size_t end = text.find(';', start);
    if (end == std::string::npos) break;
    value = text.substr(start, end - start);
    from = start;  // the next value's ':' is the first one at or after this value
  }
  return values;
}

void OnSetDefaultSn() {
  platform::DialogHost& dialog = platform::Dialog();
  FILE* file = std::fopen(kDefaultFileName, "rb");
  if (!file) {
    ShowMessage(kCannotOpenDefault);
    for (int i = 0; i < kServiceFieldCount; ++i)
      dialog.SetControlText(kServiceFields[i], kBuiltInDefaults[i]);
    return;
  }
  long size = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  std::unique_ptr<char[]> buffer(size >= 0 ? new (std::nothrow) char[size_t(size) + 1] : nullptr);
  if (!buffer) {
    ShowMessage(kMemoryNotEnough);
    std::fclose(file);
    return;
  }
  const size_t got = std::fread(buffer.get(), 1, size_t(size), file);
  std::fclose(file);
  const auto values = ParseDefaultIdentity(std::string(buffer.get(), got));
  for (int i = 0; i < kServiceFieldCount; ++i) dialog.SetControlText(kServiceFields[i], values[i]);
}

}  // namespace kr
