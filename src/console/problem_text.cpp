/*
 * Turns the core's problem codes into one-line English reasons for the console: each function
 * switches over its enum and puts the file or field name first, so a caller gets text such as
 * "GPS.txt cannot be created" without knowing the codes.
 */
#include "console/problem_text.h"

namespace kr::console {

std::string FileProblemText(const std::string& file, FileProblem problem) {
  switch (problem) {
    case FileProblem::kMissing:
      return file + " is missing or cannot be read whole";
    case FileProblem::kTooLarge:
      return file + " is larger than the 1 MiB the device takes";
    case FileProblem::kNoMemory:
      return file + " finds no memory to be read into";
    case FileProblem::kCannotCreate:
      return file + " cannot be created";
    case FileProblem::kWriteFailed:
      return file + " could not be written completely";
  }
  // Reached only for a value outside the enum's named cases, since every case above returns; the
  // text still names the file.
  return file + " cannot be used";
}

std::string FieldRefusalText(RecordField field, FieldProblem problem) {
  // The printed name comes from the record's field table, so renaming a field there changes these
  // texts too.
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

std::string WrongFamilyText(uint8_t family) {
  std::string name = "device family " + std::to_string(family);
  // Only families 1 and 2 get model names; any other number, say 3, reads "device family 3" alone.
  if (family == 1) name += " (RT-400/401/410/411)";
  if (family == 2) name += " (RT-450/460)";
  return "the carried firmware is for " + name + ", which this device is not";
}

std::string ImageProblemText(ImageProblem problem) {
  switch (problem) {
    case ImageProblem::kChecksum:
      return "the carried firmware image fails its checksum";
    case ImageProblem::kMarker:
      return "the carried firmware image has no readable marker";
  }
  return "the carried firmware image fails its checks";
}

}  // namespace kr::console
