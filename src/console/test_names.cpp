/*
 * Maps each factory test to its command-line name and back.
 */
#include "console/test_names.h"

namespace kr::console {

const char* TestName(FactoryTest test) {
  switch (test) {
    case FactoryTest::kLed:
      return "led";
    case FactoryTest::kAllWave:
      return "wave-all";
    case FactoryTest::kOneWave:
      return "wave-one";
    case FactoryTest::kButtons:
      return "buttons";
    case FactoryTest::kAd:
      return "ad";
    case FactoryTest::kVibration:
      return "vibration";
    case FactoryTest::kGps:
      return "gps";
  }
  return "?";
}

std::optional<FactoryTest> TestNamed(const std::string& name) {
  // Matches exactly and case-sensitively against each listed test's name, so "LED" or "?" finds
  // nothing.
  for (FactoryTest test : kAllTests)
    if (name == TestName(test)) return test;
  return std::nullopt;
}

}  // namespace kr::console
