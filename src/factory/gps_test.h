#pragma once

namespace kr {

void OnGpsTest();

}  // namespace kr
