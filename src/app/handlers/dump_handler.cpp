/*
 * Dumps the device flash into Dump.bin through a file sink and turns the result into at most one
 * message box: a file error, or success for complete and short dumps alike.
 */
#include "app/handlers/dump_handler.h"

#include "app/handlers/dialog_screen.h"
#include "platform/dialog_host.h"

namespace kr {
namespace {

constexpr char kCannotOpenDumpFile[] = "Can not open save dump file";
constexpr char kDumpWriteFailed[] =
    "Can not write ' Dump.Bin ' completely, please check the disk and dump again ... ";
constexpr char kDumpDone[] = "Dump into ' Dump.Bin ' successfull";
constexpr char kDumpDoneCaption[] = "Dump flash data";

void ShowInfo(const char* text, const char* caption = "Info") {
  platform::Dialog().ShowMessage(text, caption, platform::MessageOwner::kThisDialog);
}

}  // namespace

void OnDumpFlash() {
  ops::FileDumpSink sink(kDumpFileName);
  const ops::DumpResult result = ops::DumpFlash(sink, DialogCall());
  switch (result.outcome) {
    case ops::Outcome::kFileError:
      // kCannotCreate means the file never opened; every other file problem is reported as an
      // incomplete write and asks the operator to dump again.
      ShowInfo(result.fileProblem == FileProblem::kCannotCreate ? kCannotOpenDumpFile
                                                                : kDumpWriteFailed);
      return;
    case ops::Outcome::kDone:
    case ops::Outcome::kShortDump:  // short blocks are kept padded, as they came
      ShowInfo(kDumpDone, kDumpDoneCaption);
      return;
    default:
      return;  // shown as it happened
  }
}

}  // namespace kr
