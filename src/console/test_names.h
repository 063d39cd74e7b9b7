// The device's tests by the names the command line gives them.
#pragma once

#include <optional>
#include <string>

#include "protocol/events.h"

namespace kr::console {

// "led", "wave-all", "wave-one", "buttons", "ad", "vibration", "gps".
const char* TestName(FactoryTest test);
std::optional<FactoryTest> TestNamed(const std::string& name);

inline constexpr FactoryTest kAllTests[] = {
    FactoryTest::kLed, FactoryTest::kAllWave,   FactoryTest::kOneWave, FactoryTest::kButtons,
    FactoryTest::kAd,  FactoryTest::kVibration, FactoryTest::kGps,
};

}  // namespace kr::console
