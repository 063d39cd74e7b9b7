// What the operator types into the service fields: the decimal parser, the version-text
// parser, and "Increase SN" on the serial number field.
#include <cstring>
#include <string>

#include "app/handlers/controls.h"
#include "app/handlers/dialog_screen.h"
#include "app/handlers/identity_handlers.h"
#include "fuzz_check.h"
#include "identity/parse_decimal.h"
#include "identity/version_text.h"
#include "platform/dialog_host.h"
#include "platform/recording/recording_dialog_host.h"
#include "protocol/packed_version.h"

namespace {

constexpr size_t kFieldRoom = 31;  // what a service field is fetched with

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The decimal text of a number that fits 32 bits: digits only, at most ten, and with ten,
// not above 4294967295 (compared as text).
bool FitsThirtyTwoBits(const std::string& text) {
  if (!AllDigits(text) || text.size() > 10) return false;
  return text.size() < 10 || text.compare("4294967295") <= 0;
}

std::string WithoutLeadingZeros(const std::string& digits) {
  const size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? "0" : digits.substr(first);
}

void CheckDecimal(const std::string& text) {
  uint32_t value = 0xA5A5A5A5;
  const bool parsed = kr::ParseDecimal(text.data(), text.size(), value);
  FUZZ_CHECK(parsed == FitsThirtyTwoBits(text));
  if (parsed)
    FUZZ_CHECK(std::to_string(value) == WithoutLeadingZeros(text));
  else
    FUZZ_CHECK(value == 0xA5A5A5A5);  // a failed parse leaves the caller's value alone
}

void CheckVersion(const std::string& text) {
  const kr::VersionParse parse = kr::ParseVersionText(text);
  if (parse.error != kr::VersionTextError::kNone) return;
  // The minor digit stands right after the point (a lone digit means minor 0), and the
  // packed byte reads back as text the way it was understood.
  const size_t point = text.find('.');
  if (point == std::string::npos) {
    FUZZ_CHECK(text.size() == 1 && parse.packed == (text[0] - '0') * 8);
  } else {
    FUZZ_CHECK(point <= 2 && point + 1 < text.size());
    FUZZ_CHECK(text[point + 1] - '0' == (parse.packed & 7));
  }
  FUZZ_CHECK(kr::ParseVersionText(kr::FormatVersionText(parse.packed)).packed == parse.packed);
}

void CheckIncreaseSn(const std::string& text) {
  // An edit control holds no zero byte: what is typed ends at the first one.
  const std::string typed = text.substr(0, text.find('\0'));
  kr::platform::RecordingDialogHost dialog;
  kr::platform::InstallDialogHost(&dialog);
  kr::DialogScreenScope screen;  // what the core tells shows on the dialog
  dialog.texts[kr::control::kSerialNumber] = typed;
  dialog.texts[kr::control::kGpsText] = "gps";
  kr::OnIncreaseSn();
  kr::platform::InstallDialogHost(nullptr);
  const std::string fetched = typed.substr(0, kFieldRoom);
  if (FitsThirtyTwoBits(fetched)) {
    FUZZ_CHECK(dialog.messages.empty());
    const uint32_t next = uint32_t(std::stoull(fetched) + 1);
    FUZZ_CHECK(dialog.Text(kr::control::kSerialNumber) == std::to_string(next));
    FUZZ_CHECK(dialog.Text(kr::control::kGpsText).empty());
  } else {
    FUZZ_CHECK(dialog.messages.size() == 1 && dialog.messages[0].text == kr::kSerialNumberError);
    FUZZ_CHECK(dialog.Text(kr::control::kSerialNumber) == typed);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckDecimal(text);
  CheckVersion(text);
  CheckIncreaseSn(text);
  return 0;
}
