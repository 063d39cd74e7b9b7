// Opening a store with a chosen list of schema steps: OpenStore uses Migrations(); the tests
// use this to bring a store forward to a version this program does not have yet.
#pragma once

#include "store/schema.h"
#include "store/store.h"

namespace kr::store::detail {

ResultOf<std::unique_ptr<Store>> OpenStoreWith(const std::string& location,
                                               const OpenOptions& options,
                                               const std::vector<Migration>& migrations);

}  // namespace kr::store::detail
