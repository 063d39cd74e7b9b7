// What the voice and GPS handlers share once their loader has filled the upload buffer,
// and how the loaders report a failure.
#pragma once

#include "protocol/upload.h"

namespace kr {

inline constexpr char kMemoryNotEnough[] = "Memory not enough 0";

// Shows a payload loader's failure (no owner, the platform's default caption); false.
bool ShowPayloadMessage(const char* text);

// Shows the payload size, uploads, and shows `doneText` in the status line when the device
// accepted the payload.
void UploadLoadedPayload(UploadKind kind, const char* doneText);

}  // namespace kr
