// The text of kr-sim --help.
#pragma once

namespace krsim {

const char* usageText();

}  // namespace krsim
