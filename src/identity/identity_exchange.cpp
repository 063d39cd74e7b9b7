/*
 * Runs the identity read and write over the shared IoBuffer. It keeps the firmware version text
 * and hardware minor of the last valid record in globals, which the auto-test and the upgrade
 * check use. A read sends its frame, reads the 72-byte record and then the 16-byte DB version, and
 * waits for the completion token. A write sends its frame and the encoded record, waits, and reads
 * back what the device stored through the same read.
 */
#include "identity/identity_exchange.h"

#include <algorithm>

#include "protocol/events.h"
#include "protocol/frames.h"
#include "protocol/io_buffer.h"
#include "protocol/packed_version.h"
#include "protocol/update_mode.h"
#include "serial/port.h"

namespace kr {

std::string fwVersionText;
uint8_t hwMinor = 0;

IdentityRead ReadIdentityRecord() {
  IdentityRead read;
  SendReadIdentity();
  // The count is not compared with 72: a short reply is judged by the first 72 bytes of
  // the buffer, as they stand after the read.
  const bool present = ReadPort(IoBuffer, int(kIdentityRecordSize)) > 0;
  if (present && IdentityRecord::IsValid(IoBuffer)) {
    read.valid = true;
    read.record = IdentityRecord::Decode(IoBuffer);
    fwVersionText = FormatVersionText(read.record.fwVersion);
    // Keeps the low three bits of the hardware byte: 0x2B gives 3.
    hwMinor = read.record.hwVersion & 7;
    Event event{EventKind::kIdentityRead};
    event.record = &read.record;
    Notify(event);
  } else {
    Notify(EventKind::kNoIdentityRecord);
  }
  // The DB version is read whether or not the record was valid; an empty read leaves dbVersionRead
  // false and sends no event.
  if (ReadPort(IoBuffer, int(kDbVersionSize)) > 0) {
    read.dbVersionRead = true;
    read.dbVersion = FieldText(IoBuffer, kDbVersionSize);
    Event event{EventKind::kDbVersionRead};
    event.text = read.dbVersion;
    Notify(event);
  }
  read.end = WaitForUpdateOver();
  return read;
}

void ReadIdentity() {
  ReadIdentityRecord();
}

IdentityWrite WriteIdentityRecord(const RecordSource& source) {
  IdentityWrite write;
  if (!EnterUpdateMode()) {
    write.end = IdentityWriteEnd::kUpdateModeRefused;
    return write;
  }
  IdentityRecord record;
  if (const std::optional<FieldRefusal> refusal = source(record)) {
    write.end = IdentityWriteEnd::kRefused;
    write.refusal = *refusal;
    return write;
  }
  SendWriteIdentity(uint32_t(kIdentityRecordSize));
  const auto bytes = record.Encode();
  // The record goes out through IoBuffer, which the read-back then overwrites.
  std::copy(bytes.begin(), bytes.end(), IoBuffer);
  WritePort(IoBuffer, int(kIdentityRecordSize));
  switch (WaitForUpdateOver()) {
    case ReplyRead::kReply:
      break;
    case ReplyRead::kLost:
      write.end = IdentityWriteEnd::kLost;
      return write;
    case ReplyRead::kTimedOut:
      write.end = IdentityWriteEnd::kTimedOut;
      return write;
  }
  write.readBack = ReadIdentityRecord();  // what the device stored
  EndUpdateMode();
  if (write.readBack.end == ReplyRead::kLost) write.end = IdentityWriteEnd::kLost;
  if (write.readBack.end == ReplyRead::kTimedOut) write.end = IdentityWriteEnd::kTimedOut;
  return write;
}

void ResetIdentityState() {
  fwVersionText.clear();
  hwMinor = 0;
}

}  // namespace kr
