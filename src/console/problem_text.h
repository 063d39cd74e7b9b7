// What is wrong, in the command line's words: a file, a field value, the carried image. Both
// the outcome's reason and the event that tells it first use these.
#pragma once

#include <cstdint>
#include <string>

#include "identity/record_fields.h"
#include "protocol/events.h"

namespace kr::console {

// "GPS.txt is missing or cannot be read whole".
std::string FileProblemText(const std::string& file, FileProblem problem);
// "country: a number from 0 to 255".
std::string FieldRefusalText(RecordField field, FieldProblem problem);
// "the carried firmware is for device family 2 (RT-450/460), which this device is not".
std::string WrongFamilyText(uint8_t family);
// "the carried firmware image fails its checksum".
std::string ImageProblemText(ImageProblem problem);

}  // namespace kr::console
