#include "cli/station/recipe.h"

#include <algorithm>

namespace kr::cli {

const char* StepName(Step step) {
  switch (step) {
    case Step::kIdentity:
      return "identity";
    case Step::kVoice:
      return "voice";
    case Step::kGps:
      return "gps";
    case Step::kFirmware:
      return "firmware";
  }
  return "?";
}

bool ParseRecipe(const std::vector<std::string>& names, std::vector<Step>& steps,
                 std::string& error) {
  steps.clear();
  for (const std::string& name : names) {
    const Step* found = std::find_if(std::begin(kAllSteps), std::end(kAllSteps),
                                     [&](Step step) { return name == StepName(step); });
    if (found == std::end(kAllSteps)) {
      error = "no recipe step named '" + name + "' (identity, voice, gps, firmware)";
      return false;
    }
    if (std::find(steps.begin(), steps.end(), *found) != steps.end()) {
      error = "the recipe names " + name + " twice";
      return false;
    }
    steps.push_back(*found);
  }
  if (steps.empty()) {
    error = "the recipe is empty";
    return false;
  }
  return true;
}

}  // namespace kr::cli
