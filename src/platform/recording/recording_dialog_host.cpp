#include "platform/recording/recording_dialog_host.h"

#include "platform/dialog_ids.h"

namespace kr::platform {
namespace {

// Controls the template creates enabled; all others start disabled.
constexpr int kEnabledAtStart[] = {
    IDC_EXIT,       IDC_PAYLOAD_SIZE, IDC_STATUS,     IDC_AUTO_OPEN,     IDC_COUNTRY,
    IDC_FW_VERSION, IDC_HW_VERSION,   IDC_DATE_CODE,  IDC_SERIAL_NUMBER, IDC_DISTRIBUTOR,
    IDC_MODEL,      IDC_SERIAL_LINE,  IDC_DB_VERSION,
};

}  // namespace

RecordingDialogHost::RecordingDialogHost() {
  for (int id : kEnabledAtStart) enabled[id] = true;
  texts[IDC_STATUS] = "Please choose COM and open COM port";
  texts[IDC_SERIAL_LINE] = "Serial Number  :";
  texts[IDC_DB_VERSION] = "DB Ver :";
}

void RecordingDialogHost::SetControlText(int id, const std::string& text) {
  texts[id] = text;
  textHistory[id].push_back(text);
  if (onText) onText(id, text);
}

std::string RecordingDialogHost::GetControlText(int id, size_t room) {
  std::string text = Text(id);
  if (text.size() > room) text.resize(room);
  return text;
}

void RecordingDialogHost::EnableControl(int id, bool enable) {
  enabled[id] = enable;
}

bool RecordingDialogHost::IsChecked(int id) {
  auto found = checked.find(id);
  return found != checked.end() && found->second;
}

void RecordingDialogHost::ShowMessage(const std::string& text, const char* caption,
                                      MessageOwner owner) {
  RecordedMessage message{text, caption != nullptr, caption ? caption : "", owner};
  if (onMessage) onMessage(message);
  messages.push_back(message);
}

std::string RecordingDialogHost::Text(int id) const {
  auto found = texts.find(id);
  return found == texts.end() ? std::string() : found->second;
}

bool RecordingDialogHost::Enabled(int id) const {
  auto found = enabled.find(id);
  return found != enabled.end() && found->second;
}

}  // namespace kr::platform
