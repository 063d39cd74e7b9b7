#include "payload/voice_payload.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

#include "payload/payload_message.h"
#include "payload/payload_xor.h"
#include "platform/byte_file.h"
#include "protocol/upload.h"

namespace kr {

// The order is the order of the prompts in the device: the files are concatenated so.
const char* const VoiceFileTable[kVoiceFileCount] = {
    "welcome.wav",         "GPS_search.wav",   "GPS_search_finished.wav",
    "BT_open.wav",         "BT_close.wav",     "slow_down.wav",
    "ding_dong.wav",       "battery_low.wav",  "add_data.wav",
    "delete_all_data.wav", "finished.wav",     "failed.wav",
    "1_o_clock.wav",       "2_o_clock.wav",    "3_o_clock.wav",
    "4_o_clock.wav",       "5_o_clock.wav",    "6_o_clock.wav",
    "7_o_clock.wav",       "8_o_clock.wav",    "9_o_clock.wav",
    "10_o_clock.wav",      "11_o_clock.wav",   "12_o_clock.wav",
    "Type0_in_500.wav",    "Type0_in_300.wav", "Type1_in_500.wav",
    "Type1_in_300.wav",    "Type2_in_500.wav", "Type2_in_300.wav",
    "Type3_in_500.wav",    "Type3_in_300.wav", "Type4_in_500.wav",
    "Type4_in_300.wav",    "Type5_in_500.wav", "Type5_in_300.wav",
    "Type6_in_500.wav",    "Type6_in_300.wav", "Type7_in_500.wav",
    "Type7_in_300.wav",    "Type8_in_500.wav", "Type8_in_300.wav",
    "Type9_in_500.wav",    "Type9_in_300.wav", "Type10_in_500.wav",
    "Type10_in_300.wav",
};

bool LoadVoicePayload(const std::string& folder) {
  payloadSize = 0;
  payloadChecksum = 0;
  // The running total may pass the buffer size long before the last file: keep it wide.
  int64_t total = 0;
  for (const char* name : VoiceFileTable) {
    const std::string path = folder.empty() ? std::string(name) : folder + "/" + name;
    platform::ByteFile file(path.c_str());
    int64_t length = file.IsOpen() ? file.Length() : -1;
    if (length < 0) return RefuseFile(kUploadVoice, path, FileProblem::kMissing);
    total += length;
    payloadSize = int32_t(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
    // Over the limit nothing more is placed, so there is no need to read the file at all;
    // the later files are still opened, since a missing one is reported first.
    if (total > int64_t(kPayloadBufferSize)) continue;
    std::unique_ptr<uint8_t[]> contents(new (std::nothrow) uint8_t[size_t(length) + 1]);
    if (!contents) return RefuseFile(kUploadVoice, path, FileProblem::kNoMemory);
    if (!file.ReadAll(contents.get(), length))
      return RefuseFile(kUploadVoice, path, FileProblem::kMissing);
    file.Close();
    const int64_t offset = total - length;
    std::copy(contents.get(), contents.get() + length, PayloadBuffer + offset);
    payloadChecksum = XorOf(contents.get(), length, payloadChecksum);
  }
  if (total > int64_t(kPayloadBufferSize))
    return RefuseFile(kUploadVoice, folder.empty() ? "." : folder, FileProblem::kTooLarge);
  return true;
}

}  // namespace kr
