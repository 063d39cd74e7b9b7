/*
 * Translates an operation's result into a Verdict: Judge switches over the outcome, picks the exit
 * status and builds the reason from the result's details plus the context the command line keeps,
 * such as the named port, the time limit and a dump's received bytes. Make derives the log word
 * from the status; the two cases that build a Verdict directly set their own word.
 */
#include "console/verdict.h"

#include "console/problem_text.h"
#include "console/test_names.h"
#include "factory/auto_test.h"
#include "operations/operations.h"

namespace kr::console {
namespace {

std::string PortOf(const ops::Result& result, const VerdictContext& context) {
  // A named port is repeated as given; after a scan the number the result carries is shown, so 7
  // reads "COM7".
  return !context.port.empty() ? context.port : "COM" + std::to_string(result.comNumber);
}

Verdict Make(ExitStatus status, std::string reason) {
  return Verdict{status, ExitStatusWord(status), std::move(reason)};
}

}  // namespace

Verdict Failure(ExitStatus status, std::string reason) {
  return Make(status, std::move(reason));
}

Verdict Judge(const ops::Result& result, const VerdictContext& context) {
  switch (result.outcome) {
    case ops::Outcome::kDone:
      return Success();
    case ops::Outcome::kNoDevice:
      // Without a named port the scan found nothing anywhere; with one, only that port is blamed.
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
      // Timeouts and short dumps share the connection-lost status but carry their own log word, so
      // the log can tell them apart; a 30 s limit reads "within 30 s".
      return Verdict{
          ExitStatus::kConnectionLost, "timed-out",
          "the device did not answer within " + std::to_string(context.limit.count()) + " s"};
    case ops::Outcome::kChecksumError:
      return Make(ExitStatus::kDeviceRefused, "the device refused the upload's checksum");
    case ops::Outcome::kWrongDeviceFamily:
      return Make(ExitStatus::kDeviceRefused, WrongFamilyText(result.imageFamily));
    case ops::Outcome::kImageInvalid:
      return Make(ExitStatus::kFileError, ImageProblemText(result.image));
    case ops::Outcome::kOtherFirmware:
      return Make(ExitStatus::kDeviceRefused, std::string("the automatic run needs firmware ") +
                                                  kRequiredFirmware + " on the device");
    case ops::Outcome::kNoIdentityRecord:
      return Make(ExitStatus::kDeviceRefused, "the device holds no valid identity record");
    case ops::Outcome::kNotKept:
      return Make(ExitStatus::kDeviceRefused,
                  "the device did not keep the identity that was written");
    case ops::Outcome::kFileError:
      return Make(ExitStatus::kFileError, FileProblemText(result.file, result.fileProblem));
    case ops::Outcome::kFieldRefused:
      // A refused field value came from the command line, so it counts as a usage error rather
      // than a device refusal.
      return Make(ExitStatus::kUsage, FieldRefusalText(result.field, result.fieldProblem));
    case ops::Outcome::kTestFailed:
      return Make(ExitStatus::kFailed,
                  std::string("the ") + TestName(result.test) + " test reported a failure");
    case ops::Outcome::kShortDump:
      return Verdict{ExitStatus::kConnectionLost, "short-dump",
                     "short dump: " + std::to_string(context.bytesReceived) + " of " +
                         std::to_string(kFlashBytes) + " bytes"};
  }
  // Reached only for an outcome outside the switch's named cases.
  return Make(ExitStatus::kFailed, "an outcome this program does not know");
}

}  // namespace kr::console
