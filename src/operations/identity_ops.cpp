// Reading and writing the device's identity record on the open connection.
#include "identity/identity_exchange.h"
#include "operations/operation_scope.h"
#include "protocol/update_mode.h"

namespace kr::ops {
namespace {

DeviceIdentity IdentityOf(const IdentityRead& read) {
  return {read.valid, read.record, read.dbVersion};
}

// Records are equal when their encoded bytes match, so only what Encode writes is compared.
bool SameRecord(const IdentityRecord& a, const IdentityRecord& b) {
  return a.Encode() == b.Encode();
}

}  // namespace

IdentityResult ReadIdentity(const Call& call) {
  OperationScope scope(call);
  IdentityResult result;
  if (!EnterUpdateMode()) return WithOutcome(result, Outcome::kUpdateModeRefused);
  const IdentityRead read = ReadIdentityRecord();
  result.identity = IdentityOf(read);
  // A lost or timed-out read returns before update mode is ended; TimedOut ends the connection
  // itself.
  if (auto ended = EndedWaiting(read.end, result)) return *ended;
  // Update mode is ended before the validity check, so a device without a valid record still
  // leaves it.
  EndUpdateMode();
  if (!read.valid) return WithOutcome(result, Outcome::kNoIdentityRecord);
  return result;
}

IdentityResult WriteIdentity(const RecordSource& source, const Call& call) {
  OperationScope scope(call);
  IdentityResult result;
  const IdentityWrite write = WriteIdentityRecord(source);
  result.identity = IdentityOf(write.readBack);
  switch (write.end) {
    case IdentityWriteEnd::kWritten:
      if (!write.readBack.valid) return WithOutcome(result, Outcome::kNoIdentityRecord);
      return result;
    // The refused field and its problem are copied so a caller can point the operator at that
    // field.
    case IdentityWriteEnd::kRefused:
      result.field = write.refusal.field;
      result.fieldProblem = write.refusal.problem;
      return WithOutcome(result, Outcome::kFieldRefused);
    case IdentityWriteEnd::kUpdateModeRefused:
      return WithOutcome(result, Outcome::kUpdateModeRefused);
    case IdentityWriteEnd::kLost:
      return WithOutcome(result, Outcome::kConnectionLost);
    case IdentityWriteEnd::kTimedOut:
      return TimedOut(result);
  }
  return result;
}

IdentityResult WriteIdentity(const IdentityRecord& record, const Call& call) {
  // The value is wrapped as a source that never refuses, so the kFieldRefused case cannot arise
  // here.
  IdentityResult result = WriteIdentity(
      [&record](IdentityRecord& written) -> std::optional<FieldRefusal> {
        written = record;
        return std::nullopt;
      },
      call);
  // Only a write that ended kDone is compared: a device that read back another serial number turns
  // it into kNotKept.
  if (result.Done() && !SameRecord(result.identity.record, record))
    result.outcome = Outcome::kNotKept;
  return result;
}

}  // namespace kr::ops
