// The uploads' and the dump's events on screen: refused files and images, the payload size,
// the chunks, the device's verdict and the end of a firmware upgrade.
#include <string>

#include "app/handlers/controls.h"
#include "app/handlers/dialog_screen.h"
#include "app/handlers/process_exit.h"
#include "app/handlers/status_line.h"
#include "payload/firmware_payload.h"
#include "platform/byte_file.h"
#include "platform/dialog_host.h"

namespace kr {
namespace {

constexpr char kMissingWaveFile[] = "Uncompleted wave files,please check it ... ";
constexpr char kWaveTotalTooLarge[] = "Wave file total size over 1M bytes,please check it ... ";
constexpr char kMissingGpsFile[] = "Uncompleted GPS sample data file,please check it ... ";
constexpr char kGpsFileTooLarge[] = "GPS sample data file over 1M bytes,please check it ... ";
constexpr char kBinFileError[] = "Bin File Error !";
constexpr char kOnlyForRt400[] = "The Firmware update program just for RT-400/401/410/411 device";
constexpr char kOnlyForRt450[] = "The firmware update program just for RT-450/460 device";
constexpr char kErasingText[] = " Erase Falsh ..... wait please";
constexpr char kPageSuffix[] = " page";
constexpr char kChecksumErrorText[] = "Checksum error,please update again ... ";
constexpr char kProgrammingText[] = "Programming Firmware, Please wait ...";
constexpr char kFinishText[] = "F/W Upgrade Finish, Please Remove USB Cable";
constexpr char kFinishCaption[] = "Update Kernel Code";
constexpr char kDumpingText[] = "Dump all flash data .....";

// A chunk of exactly this many bytes updates the status line; any other count, such as a shorter
// last chunk, does not.
constexpr int kChunkSize = 64;

// The payload loaders' messages: no owner, the platform's default caption.
void ShowFileRefused(const Event& event) {
  // Any upload other than the voice upload is treated as the GPS sample upload when the message is
  // chosen.
  const bool voice = event.upload == kUploadVoice;
  const char* text = voice ? kMissingWaveFile : kMissingGpsFile;
  // Missing, cannot-create and write-failed problems all keep the upload's "uncompleted" text;
  // only too-large and no-memory change it.
  switch (event.file) {
    case FileProblem::kTooLarge:
      text = voice ? kWaveTotalTooLarge : kGpsFileTooLarge;
      break;
    case FileProblem::kNoMemory:
      text = platform::kMemoryNotEnough;
      break;
    case FileProblem::kMissing:
    case FileProblem::kCannotCreate:
    case FileProblem::kWriteFailed:
      break;
  }
  // A null caption and no owner window are passed for every refused file.
  platform::Dialog().ShowMessage(text, nullptr, platform::MessageOwner::kNone);
}

}  // namespace

// Sees only the events the connection part has declined, and claims every upload and dump event,
// including dump blocks that change nothing on screen.
bool ShowTransferEvent(const Event& event) {
  platform::DialogHost& dialog = platform::Dialog();
  switch (event.kind) {
    case EventKind::kFileRefused:
      ShowFileRefused(event);
      return true;
    case EventKind::kWrongFamily:
      // Any family number other than kFamilyRt400 gets the RT-450/460 message.
      dialog.ShowMessage(event.number == kFamilyRt400 ? kOnlyForRt400 : kOnlyForRt450, "Info",
                         platform::MessageOwner::kThisDialog);
      return true;
    case EventKind::kImageRefused:
      // The checksum check looks the dialog up by its title; the marker check shows no owner.
      dialog.ShowMessage(kBinFileError, "Info",
                         event.image == ImageProblem::kChecksum
                             ? platform::MessageOwner::kDialogByTitle
                             : platform::MessageOwner::kNone);
      return true;
    case EventKind::kPayloadPrepared:
      // The payload's total size is written in decimal into the payload size field.
      dialog.SetControlText(control::kPayloadSize, std::to_string(event.total));
      return true;
    // Chunk indexes 0 and 1 show the erase text; from index 2 on, the index itself is shown, so
    // index 5 gives "5 page".
    case EventKind::kChunkSent:
      // The short last chunk gets no status text.
      if (event.count == kChunkSize)
        ShowStatus(event.index < 2 ? std::string(kErasingText)
                                   : std::to_string(event.index) + kPageSuffix);
      return true;
    case EventKind::kChecksumError:
      // A checksum error only shows its box; this handler ends nothing.
      dialog.ShowMessage(kChecksumErrorText, nullptr, platform::MessageOwner::kNone);
      return true;
    case EventKind::kProgramming:
      ShowStatus(kProgrammingText);
      return true;
    case EventKind::kUpgradeFinished:
      // The finish box comes first, then the process ends through EndProcess with
      // kUpgradedExitStatus; with the default exit function, nothing after this event runs.
      dialog.ShowMessage(kFinishText, kFinishCaption, platform::MessageOwner::kNone);
      EndProcess(kUpgradedExitStatus);
      return true;
    case EventKind::kDumpStarted:
      ShowStatus(kDumpingText);
      return true;
    case EventKind::kDumpBlock:
      return true;  // the dialog shows no progress of a dump
    default:
      // Events not claimed here go on to the test part of the screen.
      return false;
  }
}

}  // namespace kr
