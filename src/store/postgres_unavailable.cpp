// The Windows build stores locally only: it carries no PostgreSQL client, and a postgresql://
// location is refused with a message that says so.
#include "store/connection.h"
#include "store/store.h"

namespace kr::store::detail {

std::unique_ptr<Connection> OpenPostgres(const std::string& url, bool) {
  throw StoreError(Status::kFailed,
                   "this build stores locally only (a SQLite file); PostgreSQL locations such as " +
                       RedactLocation(url) + " need the Linux build");
}

}  // namespace kr::store::detail
