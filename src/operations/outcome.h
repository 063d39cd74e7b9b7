// How an operation ended: one outcome, and what it is about where it names something.
#pragma once

#include <cstdint>
#include <string>

#include "identity/record_fields.h"
#include "protocol/events.h"

namespace kr::ops {

enum class Outcome {
  kDone,
  kNoDevice,           // no port showed the device's banner (the scan, or the port named)
  kPortMissing,        // `comNumber`: the port named does not exist
  kPortInUse,          // `comNumber`: another program holds the port named
  kCannotOpenPort,     // `comNumber`: the COM list's port would not open
  kUpdateModeRefused,  // the device did not answer the enter token
  kConnectionLost,     // the device went away during an exchange
  kTimedOut,           // the device stopped answering before the caller's deadline
  kChecksumError,      // the device refused an upload's checksum
  kWrongDeviceFamily,  // the carried image is for the other device family (`imageFamily`)
  kImageInvalid,       // the carried image fails its own checks (`image`)
  kOtherFirmware,      // the automatic run needs another firmware on the device
  kNoIdentityRecord,   // the device holds no valid identity record
  kNotKept,            // the identity read back is not the one written
  kFileError,          // `file` could not be used (`fileProblem`)
  kFieldRefused,       // `field` cannot hold the value given (`fieldProblem`)
  kTestFailed,         // `test` reported a failure
  kShortDump,          // the device sent less than its whole flash (`DumpResult`)
};

struct Result {
  Outcome outcome = Outcome::kDone;
  int comNumber = 0;
  std::string file;
  FileProblem fileProblem = FileProblem::kMissing;
  RecordField field = RecordField::kCountry;
  FieldProblem fieldProblem = FieldProblem::kNotANumber;
  FactoryTest test = FactoryTest::kLed;
  ImageProblem image = ImageProblem::kChecksum;
  uint8_t imageFamily = 0;

  bool Done() const { return outcome == Outcome::kDone; }
};

}  // namespace kr::ops
