/*
 * Turns the --port text into a PortChoice. Empty text means the scan. Text with a slash is a
 * device path, mapped onto a fixed COM number. Any other text must be "COM" in any letter case
 * followed by digits.
 */
#include "cli/port_argument.h"

#include <cctype>

#include "cli/os.h"
#include "serial/port.h"

namespace kr::cli {
namespace {

// A device given by its path is reached as this COM number.
constexpr int kMappedComNumber = 1;

}  // namespace

bool ParsePortArgument(const std::string& text, PortChoice& port, std::string& error,
                       bool checkOnly) {
  // The port is reset first and only assigned on the success paths, so every false return leaves a
  // default PortChoice.
  port = PortChoice{};
  if (text.empty()) return true;
  if (text.find('/') != std::string::npos) {
    if (!checkOnly && !MapDevicePath(text, kMappedComNumber, error)) return false;
    port = PortChoice{false, kMappedComNumber};
    return true;
  }
  const bool named = text.size() > 3 && std::toupper(text[0]) == 'C' &&
                     std::toupper(text[1]) == 'O' && std::toupper(text[2]) == 'M';
  int number = 0;
  // The size limit of 6 allows at most three digits, which keeps number from overflowing. "COM12"
  // gives 12, while "COM1234" and a bare "COM" are refused.
  bool digits = named && text.size() <= 6;
  for (size_t i = 3; digits && i < text.size(); ++i) {
    digits = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    number = number * 10 + (text[i] - '0');
  }
  if (!digits || number > kHighestScannedPort) {
    error = "a port is COM0 to COM" + std::to_string(kHighestScannedPort) +
            " or a device path, not " + text;
    return false;
  }
  port = PortChoice{false, number};
  return true;
}

}  // namespace kr::cli
