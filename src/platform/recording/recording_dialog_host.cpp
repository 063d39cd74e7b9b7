/*
 * Stores every call the core makes on the dialog in public maps and lists and answers its queries
 * from them; an id never set reads as empty, disabled and unticked.
 */
#include "platform/recording/recording_dialog_host.h"

namespace kr::platform {

void RecordingDialogHost::SetControlText(int id, const std::string& text) {
  texts[id] = text;
  // History keeps every text, repeats included; texts keeps only the last.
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
  // A null caption becomes hasCaption false, which keeps it apart from an empty one.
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
