// The application object: starts the main dialog and ends when it closes.
#pragma once

#include "app/framework/application.h"

namespace kr {

class CUpgradeApp : public ui::Application {
 public:
  bool InitInstance() override;
};

}  // namespace kr
