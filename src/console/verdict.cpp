#include "console/verdict.h"

#include "console/test_names.h"
#include "operations/operations.h"

namespace kr::console {
namespace {

std::string PortOf(const ops::Result& result, const VerdictContext& context) {
  return !context.port.empty() ? context.port : "COM" + std::to_string(result.comNumber);
}

std::string FileProblemText(ops::FileProblem problem) {
  switch (problem) {
    case ops::FileProblem::kMissing:
      return "is missing or cannot be read whole";
    case ops::FileProblem::kTooLarge:
      return "is larger than the 1 MiB the device takes";
    case ops::FileProblem::kNoMemory:
      return "finds no memory to be read into";
    case ops::FileProblem::kCannotCreate:
      return "cannot be created";
    case ops::FileProblem::kWriteFailed:
      return "could not be written completely";
  }
  return "cannot be used";
}

std::string FamilyText(uint8_t family) {
  switch (family) {
    case 1:
      return "device family 1 (RT-400/401/410/411)";
    case 2:
      return "device family 2 (RT-450/460)";
    default:
      return "device family " + std::to_string(family);
  }
}

Verdict Make(ExitStatus status, std::string reason) {
  return Verdict{status, ExitStatusWord(status), std::move(reason)};
}

}  // namespace

std::string FieldRefusalText(RecordField field, FieldProblem problem) {
  const std::string name = FieldInfo(field).name;
  switch (problem) {
    case FieldProblem::kNotANumber:
      return name + ": not a number from 0 to 4294967295";
    case FieldProblem::kTooLarge:
      return name + ": a number from 0 to 255";
    case FieldProblem::kMajor:
      return name + ": the part before the point must be 0 to 31";
    case FieldProblem::kMinorDigit:
      return name + ": a point and one digit must follow the major part";
    case FieldProblem::kMinorRange:
      return name + ": the digit after the point must be 0 to 7";
    case FieldProblem::kTooLong:
      return name + ": longer than 32 characters";
  }
  return name + ": refused";
}

Verdict Failure(ExitStatus status, std::string reason) {
  return Make(status, std::move(reason));
}

Verdict Judge(const ops::Result& result, const VerdictContext& context) {
  switch (result.outcome) {
    case ops::Outcome::kDone:
      return Success();
    case ops::Outcome::kNoDevice:
      return Make(ExitStatus::kNoDevice, context.port.empty() ? "no port shows the device's banner"
                                                              : context.port + " shows no device");
    case ops::Outcome::kPortMissing:
      return Make(ExitStatus::kNoDevice, PortOf(result, context) + " does not exist");
    case ops::Outcome::kPortInUse:
      return Make(ExitStatus::kNoDevice, PortOf(result, context) + " is in use");
    case ops::Outcome::kCannotOpenPort:
      return Make(ExitStatus::kNoDevice, PortOf(result, context) + " cannot be opened");
    case ops::Outcome::kUpdateModeRefused:
      return Make(ExitStatus::kUpdateModeRefused, "the device did not enter update mode");
    case ops::Outcome::kConnectionLost:
      return Make(ExitStatus::kConnectionLost, "the connection to the device was lost");
    case ops::Outcome::kTimedOut:
      return Verdict{
          ExitStatus::kConnectionLost, "timed-out",
          "the device did not answer within " + std::to_string(context.limit.count()) + " s"};
    case ops::Outcome::kChecksumError:
      return Make(ExitStatus::kDeviceRefused, "the device refused the upload's checksum");
    case ops::Outcome::kWrongDeviceFamily:
      return Make(ExitStatus::kDeviceRefused, "the carried firmware is for " +
                                                  FamilyText(result.imageFamily) +
                                                  ", which this device is not");
    case ops::Outcome::kImageInvalid:
      return Make(ExitStatus::kFileError,
                  result.image == ops::ImageProblem::kChecksum
                      ? "the carried firmware image fails its checksum"
                      : "the carried firmware image has no readable marker");
    case ops::Outcome::kOtherFirmware:
      return Make(ExitStatus::kDeviceRefused, std::string("the automatic run needs firmware ") +
                                                  ops::kAutoRunFirmware + " on the device");
    case ops::Outcome::kNoIdentityRecord:
      return Make(ExitStatus::kDeviceRefused, "the device holds no valid identity record");
    case ops::Outcome::kNotKept:
      return Make(ExitStatus::kDeviceRefused,
                  "the device did not keep the identity that was written");
    case ops::Outcome::kFileError:
      return Make(ExitStatus::kFileError, result.file + " " + FileProblemText(result.fileProblem));
    case ops::Outcome::kFieldRefused:
      return Make(ExitStatus::kUsage, FieldRefusalText(result.field, result.fieldProblem));
    case ops::Outcome::kTestFailed:
      return Make(ExitStatus::kFailed,
                  std::string("the ") + TestName(result.test) + " test reported a failure");
    case ops::Outcome::kShortDump:
      return Verdict{ExitStatus::kConnectionLost, "short-dump",
                     "short dump: " + std::to_string(context.bytesReceived) + " of " +
                         std::to_string(kFlashBytes) + " bytes"};
  }
  return Make(ExitStatus::kFailed, "an outcome this program does not know");
}

}  // namespace kr::console
