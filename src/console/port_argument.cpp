#include "console/port_argument.h"

#include <cctype>
#include <filesystem>

#include "console/os.h"

namespace kr::console {
namespace {

// A device given by its path is reached as this COM number.
constexpr int kMappedComNumber = 1;
// COM0 to COM256, as the scan goes.
constexpr int kHighestPort = 256;
// "COM" and at most this many digits, leading zeros included.
constexpr size_t kMostDigits = 6;

}  // namespace

bool ParsePortArgument(const std::string& text, PortArgument& port, std::string& error,
                       bool checkOnly) {
  port = PortArgument{};
  if (text.empty()) return true;
  if (text.find('/') != std::string::npos) {
    if (!checkOnly && !MapDevicePath(text, kMappedComNumber, error)) return false;
    std::error_code ignored;
    port.choice = ops::PortChoice{false, kMappedComNumber};
    port.name = std::filesystem::absolute(text, ignored).lexically_normal().string();
    return true;
  }
  const bool named = text.size() > 3 && std::toupper(text[0]) == 'C' &&
                     std::toupper(text[1]) == 'O' && std::toupper(text[2]) == 'M';
  int number = 0;
  bool digits = named && text.size() <= 3 + kMostDigits;
  for (size_t i = 3; digits && i < text.size(); ++i) {
    digits = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    number = number * 10 + (text[i] - '0');
  }
  if (!digits || number > kHighestPort) {
    error =
        "a port is COM0 to COM" + std::to_string(kHighestPort) + " or a device path, not " + text;
    return false;
  }
  port.choice = ops::PortChoice{false, number};
  port.name = "COM" + std::to_string(number);
  return true;
}

}  // namespace kr::console
