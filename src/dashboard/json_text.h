// JSON as text for the wire. Texts from devices need not be valid UTF-8 (an older model name
// in a local code page): a byte that is not is sent as U+FFFD instead of failing the answer.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace kr::dashboard {

inline std::string JsonText(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace kr::dashboard
