// The identity exchange within an open update-mode exchange: reading the record and the DB
// version, and writing a record.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "identity/identity_record.h"
#include "identity/record_fields.h"
#include "protocol/reply_reader.h"

namespace kr {

// Kept from the last valid identity read.
extern std::string fwVersionText;
extern uint8_t hwMinor;

// What an identity read brought.
struct IdentityRead {
  bool valid = false;  // a valid record arrived (then also kept in fwVersionText and hwMinor)
  IdentityRecord record;
  bool dbVersionRead = false;
  std::string dbVersion;              // up to its zero byte
  ReplyRead end = ReplyRead::kReply;  // how the wait for the completion token ended
};

// Sends the read frame, reads the record and the DB version, and waits for the completion
// token. The observer hears kIdentityRead or kNoIdentityRecord, then kDbVersionRead.
IdentityRead ReadIdentityRecord();
// The same, for callers that only need it shown.
void ReadIdentity();

// Gives the record to write once the device is in update mode; a refusal stops the write.
using RecordSource = std::function<std::optional<FieldRefusal>(IdentityRecord& record)>;

enum class IdentityWriteEnd { kWritten, kRefused, kUpdateModeRefused, kLost, kTimedOut };

struct IdentityWrite {
  IdentityWriteEnd end = IdentityWriteEnd::kWritten;
  FieldRefusal refusal{};  // kRefused: the field and why
  IdentityRead readBack;   // kWritten: what the device holds now
};

// Enters update mode on the open port, takes the record from `source`, writes it, waits for
// the completion token, reads the record back and ends the exchange. A refused record leaves
// the exchange open, so the operator can correct the field and try again.
IdentityWrite WriteIdentityRecord(const RecordSource& source);

void ResetIdentityState();

}  // namespace kr
