/*
 * Stands in for the dialog: control reads come from the preset texts and checked maps, and writes
 * update them. ShowMessage turns each message box into a message event and keeps the first failing
 * exit status until ForgetFailure clears it.
 */
#include "cli/console_host.h"

#include "protocol/dialog_controls.h"

namespace kr::cli {

void ConsoleHost::SetControlText(int id, const std::string& text) {
  texts[id] = text;
  // Only the status line is echoed as an event; other controls are only stored.
  if (id == control::kStatusLine) reporter_.Emit({{"event", "status"}, {"text", text}});
}

std::string ConsoleHost::GetControlText(int id, size_t room) {
  std::string text = Text(id);
  // Trimmed to the room the caller gives: "COM12" with room 3 reads back as "COM".
  if (text.size() > room) text.resize(room);
  return text;
}

bool ConsoleHost::IsChecked(int id) {
  const auto found = checked.find(id);
  return found != checked.end() && found->second;
}

void ConsoleHost::ShowMessage(const std::string& text, const char* caption,
                              platform::MessageOwner) {
  lastMessage_ = text;
  const ExitCode code = ExitCodeForMessage(text, unknownMessage);
  if (code != kExitOk && failure_ == kExitOk) {
    failure_ = code;
    failureText_ = text;
  }
  nlohmann::json event = {{"event", "message"}, {"text", text}, {"exit", int(code)}};
  event["caption"] = caption ? nlohmann::json(caption) : nlohmann::json(nullptr);
  reporter_.Emit(event);
}

std::string ConsoleHost::Text(int id) const {
  const auto found = texts.find(id);
  return found == texts.end() ? std::string() : found->second;
}

}  // namespace kr::cli
