/*
 * Maps steps to their names and back, and turns the names given for a recipe into steps, keeping
 * their order.
 */
#include "station/recipe.h"

#include <algorithm>

namespace kr::station {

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
  // Reached only for a value outside the four enumerators, since every case above returns.
  return "?";
}

std::optional<Step> StepNamed(const std::string& name) {
  // Matching is exact and case-sensitive against StepName, so "GPS" is not a step.
  for (Step step : kAllSteps)
    if (name == StepName(step)) return step;
  return std::nullopt;
}

bool ParseRecipe(const std::vector<std::string>& names, std::vector<Step>& steps,
                 std::string& error) {
  steps.clear();
  for (const std::string& name : names) {
    const std::optional<Step> found = StepNamed(name);
    if (!found) {
      error = "no recipe step named '" + name + "' (identity, voice, gps, firmware)";
      return false;
    }
    // Duplicates are found by scanning the steps taken so far; because repeats are refused, the
    // list never grows past four.
    if (std::find(steps.begin(), steps.end(), *found) != steps.end()) {
      error = "the recipe names " + name + " twice";
      return false;
    }
    steps.push_back(*found);
  }
  // Checked after the loop, so an empty list of names fails here with `steps` cleared.
  if (steps.empty()) {
    error = "the recipe is empty";
    return false;
  }
  return true;
}

bool WritesSerialNumbers(const std::vector<Step>& recipe) {
  return std::find(recipe.begin(), recipe.end(), Step::kIdentity) != recipe.end();
}

}  // namespace kr::station
