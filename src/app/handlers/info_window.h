// "Clear Info": empties the GPS text and the test report windows.
#pragma once

namespace kr {

void OnClearInfoWindow();

}  // namespace kr
