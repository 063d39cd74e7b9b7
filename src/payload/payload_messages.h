#pragma once

namespace kr {

inline constexpr char kMemoryNotEnough[] = "Memory not enough 0";

// Shows a payload loader's failure (no owner, the platform's default caption); false.
bool ShowPayloadMessage(const char* text);

}  // namespace kr
