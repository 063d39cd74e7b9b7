// Scripted serial backend (fuzz build): the device's side of the line is a script of reads
// (serial_script.h). Every read takes at least one byte of the script, so any wait of the
// core ends once the script is used up.
#include <algorithm>
#include <cstring>

#include "platform/scripted/serial_script.h"
#include "platform/serial_device.h"

namespace kr::platform {
namespace {

struct Script {
  int comNumber = -1;
  const uint8_t* next = nullptr;
  const uint8_t* end = nullptr;
  // What is left of the record the last read took from.
  const uint8_t* pending = nullptr;
  size_t pendingCount = 0;
  bool held = false;  // exclusive use: a second open fails while the port is held
};
Script script;

bool Spent() {
  return script.pendingCount == 0 && script.next == script.end;
}

class ScriptedSerialDevice final : public SerialDevice {
 public:
  ScriptedSerialDevice() { script.held = true; }
  ~ScriptedSerialDevice() override { script.held = false; }

  bool ApplyTimeouts(const PortTimeouts&) override { return true; }
  bool ApplyLineSettings(const PortLineSettings&) override { return true; }

  IoResult Read(uint8_t* buffer, size_t count) override {
    IoResult result;
    if (Spent()) {
      result.failed = true;
      return result;
    }
    if (script.pendingCount == 0) {
      const size_t declared = *script.next++;
      const size_t length = std::min(declared, size_t(script.end - script.next));
      script.pending = script.next;
      script.pendingCount = length;
      script.next += length;
    }
    result.count = std::min(count, script.pendingCount);
    std::memcpy(buffer, script.pending, result.count);
    script.pending += result.count;
    script.pendingCount -= result.count;
    return result;
  }

  IoResult Write(const uint8_t*, size_t count) override {
    IoResult result;
    if (Spent())
      result.failed = true;
    else
      result.count = count;
    return result;
  }
};

}  // namespace

void LoadSerialScript(int comNumber, const uint8_t* bytes, size_t size) {
  script = Script{};
  script.comNumber = comNumber;
  script.next = bytes;
  script.end = bytes + size;
}

bool SerialScriptSpent() {
  return Spent();
}

std::unique_ptr<SerialDevice> OpenSerialDevice(int comNumber, OpenFailure* why) {
  if (comNumber != script.comNumber || script.held || Spent()) {
    if (why) *why = script.held ? OpenFailure::kInUse : OpenFailure::kMissing;
    return nullptr;
  }
  if (why) *why = OpenFailure::kNone;
  return std::make_unique<ScriptedSerialDevice>();
}

}  // namespace kr::platform
