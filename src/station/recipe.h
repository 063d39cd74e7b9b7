// What the station does to every unit: a list of steps, run in the order given.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kr::station {

enum class Step { kIdentity, kVoice, kGps, kFirmware };

inline constexpr Step kAllSteps[] = {Step::kIdentity, Step::kVoice, Step::kGps, Step::kFirmware};

const char* StepName(Step step);
std::optional<Step> StepNamed(const std::string& name);
// Whether the recipe writes each unit's identity, and so hands out serial numbers.
bool WritesSerialNumbers(const std::vector<Step>& recipe);
// Parses "identity", "voice", "gps", "firmware"; false (with `error`) for anything else, an
// empty recipe or a step named twice.
bool ParseRecipe(const std::vector<std::string>& names, std::vector<Step>& steps,
                 std::string& error);

}  // namespace kr::station
