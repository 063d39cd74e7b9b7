// identity write, identity default and identity next: the service fields filled as the
// operator would, "Write SN Info" clicked, and the read-back compared with what was written.
#include <array>

#include "cli/commands.h"
#include "identity/default_identity.h"
#include "identity/identity_exchange.h"
#include "identity/parse_decimal.h"
#include "identity/serial_tools.h"
#include "identity/version_text.h"
#include "protocol/dialog_controls.h"

namespace kr::cli {
namespace {

constexpr char kNotKept[] = "the device did not keep the identity that was written";

enum class FieldKind { kNumber, kVersion, kName };

struct Field {
  int control;
  FieldKind kind;
};
constexpr std::array<Field, 7> kFields = {{
    {control::kCountry, FieldKind::kNumber},
    {control::kFwVersion, FieldKind::kVersion},
    {control::kHwVersion, FieldKind::kVersion},
    {control::kDateCode, FieldKind::kNumber},
    {control::kSerialNumber, FieldKind::kNumber},
    {control::kDistributor, FieldKind::kName},
    {control::kModel, FieldKind::kName},
}};

// Whether a field read back means the same as the text written ("01.4" and "1.4" do).
bool SameValue(FieldKind kind, const std::string& written, const std::string& read) {
  switch (kind) {
    case FieldKind::kNumber: {
      uint32_t a = 0, b = 0;
      return ParseDecimal(written.data(), written.size(), a) &&
             ParseDecimal(read.data(), read.size(), b) && a == b;
    }
    case FieldKind::kVersion: {
      const VersionParse a = ParseVersionText(written), b = ParseVersionText(read);
      return a.error == VersionTextError::kNone && b.error == VersionTextError::kNone &&
             a.packed == b.packed;
    }
    case FieldKind::kName:
      return written == read;
  }
  return false;
}

// Clicks "Write SN Info" with the fields as they stand and checks the read-back.
int WriteFields(Session& session, const char* command) {
  std::array<std::string, kFields.size()> written;
  for (size_t i = 0; i < kFields.size(); ++i) written[i] = session.host.Text(kFields[i].control);
  // A message the table does not know comes from a field the record refuses.
  session.host.unknownMessage = kExitUsage;
  WriteIdentity();
  if (session.host.Failure() != kExitOk) return session.Finish(command, session.Outcome());
  bool kept = session.IdentityValid();
  for (size_t i = 0; kept && i < kFields.size(); ++i)
    kept = SameValue(kFields[i].kind, written[i], session.host.Text(kFields[i].control));
  if (!kept) return session.Finish(command, kExitDeviceRefused, kNotKept);
  session.ReportIdentity();
  return session.Finish(command, kExitOk);
}

}  // namespace

int RunIdentityWrite(Reporter& reporter, PortChoice port, const IdentityValues& values) {
  Session session(reporter, port);
  if (!session.Connect()) return session.Finish("identity write", session.Outcome());
  const std::pair<int, const std::optional<std::string>*> given[] = {
      {control::kCountry, &values.country},     {control::kFwVersion, &values.fw},
      {control::kHwVersion, &values.hw},        {control::kDateCode, &values.date},
      {control::kSerialNumber, &values.serial}, {control::kDistributor, &values.distributor},
      {control::kModel, &values.model},
  };
  for (const auto& [id, value] : given)
    if (*value) session.host.texts[id] = **value;
  return WriteFields(session, "identity write");
}

int RunIdentityDefault(Reporter& reporter, PortChoice port) {
  Session session(reporter, port);
  if (!session.Connect()) return session.Finish("identity default", session.Outcome());
  // Without "DefaultSN.Dat" the dialog falls back to built-in values; a production line must
  // not write those by accident, so the command stops at the message.
  OnSetDefaultSn();
  if (session.host.Failure() != kExitOk)
    return session.Finish("identity default", session.Outcome());
  return WriteFields(session, "identity default");
}

int RunIdentityNext(Reporter& reporter, PortChoice port) {
  Session session(reporter, port);
  if (!session.Connect()) return session.Finish("identity next", session.Outcome());
  if (!session.IdentityValid())
    return session.Finish("identity next", kExitDeviceRefused, kNoDeviceInfo);
  session.host.unknownMessage = kExitDeviceRefused;
  OnIncreaseSn();
  if (session.host.Failure() != kExitOk) return session.Finish("identity next", session.Outcome());
  return WriteFields(session, "identity next");
}

}  // namespace kr::cli
