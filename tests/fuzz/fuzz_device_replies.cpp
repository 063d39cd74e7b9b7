// Whatever the device sends back: the fuzzer's bytes become the device's side of the line
// (the scripted serial backend of the fuzz build, split into reads where the input says) for
// one of the exchanges that read replies. Each exchange ends once the bytes run out, the
// device then being gone, and must never claim anything after saying so.
//
// Input: one byte that picks the exchange, one byte of options for it, then the script of
// reads (platform/scripted/serial_script.h).
#include <string>
#include <vector>

#include "app/handlers/connect_handler.h"
#include "app/handlers/controls.h"
#include "app/handlers/dialog_screen.h"
#include "app/handlers/dump_handler.h"
#include "app/handlers/identity_handlers.h"
#include "app/handlers/lost_device_text.h"
#include "app/handlers/process_exit.h"
#include "app/handlers/test_handlers.h"
#include "app/handlers/test_log.h"
#include "fuzz_check.h"
#include "identity/identity_exchange.h"
#include "payload/firmware_image.h"
#include "platform/dialog_host.h"
#include "platform/recording/recording_dialog_host.h"
#include "platform/scripted/serial_script.h"
#include "protocol/connection.h"
#include "protocol/io_buffer.h"
#include "protocol/link_lost.h"
#include "protocol/upload.h"
#include "serial/port.h"
#include "work_folder.h"

namespace {

using kr::platform::RecordingDialogHost;

constexpr int kDevicePort = 3;
uint8_t option = 0;
std::vector<int> exits;
bool uploadAccepted = false;
bool firmwareUpload = false;

void RecordExit(int status) {
  exits.push_back(status);
}

// As "Auto Open COM Port" leaves things: the device's port open.
void OpenDevicePort() {
  kr::OpenComNumber(kDevicePort, kr::kDeviceBaudRate);
}

void FillServiceFields(RecordingDialogHost& dialog) {
  using namespace kr::control;
  dialog.texts[kCountry] = "0";
  dialog.texts[kFwVersion] = "1.4";
  dialog.texts[kHwVersion] = "0.1";
  dialog.texts[kDateCode] = "20";
  dialog.texts[kSerialNumber] = "100";
  dialog.texts[kDistributor] = "Quellmarsh Tech. Co.";
  dialog.texts[kModel] = "HX-RT400 Ver001";
}

void Upload() {
  OpenDevicePort();
  // Up to three full chunks and a short one, of any of the three kinds.
  kr::payloadSize = (option >> 2) * 4;
  for (int32_t i = 0; i < kr::payloadSize; ++i) {
    kr::PayloadBuffer[i] = uint8_t(i * 7 + 1);
    kr::payloadChecksum ^= kr::PayloadBuffer[i];
  }
  const auto kind = kr::UploadKind(kr::kUploadVoice + (option & 3) % 3);
  firmwareUpload = kind == kr::kUploadFirmware;
  uploadAccepted = kr::UploadPayload(kind);
}

void AutoTest(RecordingDialogHost& dialog) {
  using namespace kr::control;
  const int boxes[] = {kSelectLed, kSelectOneWave,   kSelectGps,
                       kSelectAd,  kSelectVibration, kSelectButton};
  for (int i = 0; i < 6; ++i) dialog.checked[boxes[i]] = (option >> i) & 1;
  if (option & 0x40) kr::detectedPort = kDevicePort;
  if (option & 0x80) OpenDevicePort();
  kr::OnAutoTest();
}

// A device function that starts on the connection "Auto Open COM Port" left open.
template <void (*function)()>
void OnOpenPort(RecordingDialogHost&) {
  OpenDevicePort();
  function();
}

struct Exchange {
  const char* name;
  void (*run)(RecordingDialogHost& dialog);
  bool leavesPortOpen;  // may end with the connection open
};

const Exchange kExchanges[] = {
    {"connect", [](RecordingDialogHost&) { kr::OnAutoOpenComPort(); }, true},
    {"write identity",
     [](RecordingDialogHost& dialog) {
       FillServiceFields(dialog);
       OpenDevicePort();
       kr::WriteIdentity();
     },
     false},
    {"upload", [](RecordingDialogHost&) { Upload(); }, false},
    {"led test", OnOpenPort<kr::OnLedTest>, false},
    {"all wave test", OnOpenPort<kr::OnAllWaveTest>, false},
    {"one wave test", OnOpenPort<kr::OnOneWaveTest>, false},
    {"button test", OnOpenPort<kr::OnButtonTest>, false},
    {"ad test", OnOpenPort<kr::OnAdTest>, false},
    {"vibration test", OnOpenPort<kr::OnVibrationTest>, false},
    {"gps test", [](RecordingDialogHost&) { kr::OnGpsTest(); }, false},
    {"flash dump", OnOpenPort<kr::OnDumpFlash>, false},
    {"auto test", AutoTest, false},
    {"close",
     [](RecordingDialogHost&) {
       kr::detectedPort = kDevicePort;
       OpenDevicePort();
       kr::EndDetectedConnection();
     },
     false},
};
constexpr size_t kExchangeCount = sizeof kExchanges / sizeof kExchanges[0];

void ResetState() {
  kr::ResetSerialState();
  kr::ResetIoBuffer();
  kr::ResetPayloadBuffer();
  kr::ResetIdentityState();
  kr::ResetTestLog();
  exits.clear();
  uploadAccepted = false;
  firmwareUpload = false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnterOwnWorkFolder("kr-fuzz-device-replies");  // the flash dump writes "Dump.bin"
  kr::UnscrambleImage();
  kr::SetProcessExit(RecordExit);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const Exchange& exchange = kExchanges[data[0] % kExchangeCount];
  option = data[1];
  ResetState();
  kr::platform::LoadSerialScript(kDevicePort, data + 2, size - 2);

  RecordingDialogHost dialog;
  dialog.comSelection = kDevicePort - 1;
  // Once the loss has been told, nothing more may be shown: no success text, no other box.
  bool lostTold = false;
  dialog.onText = [&](int, const std::string&) { FUZZ_CHECK(!lostTold); };
  dialog.onMessage = [&](const kr::platform::RecordedMessage& message) {
    FUZZ_CHECK(!lostTold);
    if (message.text != kr::kConnectionLostText) return;
    lostTold = true;
    FUZZ_CHECK(message.caption == "Info" && message.owner == kr::platform::MessageOwner::kNone);
    FUZZ_CHECK(!kr::portHandle);                    // closed before the message
    FUZZ_CHECK(kr::platform::SerialScriptSpent());  // only a device that has gone is lost
  };
  kr::platform::InstallDialogHost(&dialog);
  kr::DialogScreenScope screen;  // what the core tells shows on the dialog
  exchange.run(dialog);
  kr::platform::InstallDialogHost(nullptr);

  if (!exchange.leavesPortOpen) FUZZ_CHECK(!kr::portHandle);
  if (lostTold) FUZZ_CHECK(!uploadAccepted && exits.empty() && !kr::portHandle);
  // Only an accepted firmware upload ends the program, and with status 1.
  FUZZ_CHECK(exits.size() <= 1);
  for (int status : exits) FUZZ_CHECK(status == 1 && uploadAccepted && firmwareUpload);
  kr::ResetSerialState();
  return 0;
}
