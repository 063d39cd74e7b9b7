// Read-only statements of a reader's own, for questions the Store's calls do not ask (the
// dashboard's totals over a shift). One text serves both databases: parameters $1, $2, ...,
// integer arithmetic on the BIGINT columns. Rows come back as text, NULL as none.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/result.h"

namespace kr::store {

namespace detail {
class Connection;
}

struct ReadStatement {
  std::string sql;
  std::vector<int64_t> params;
};

using TextRow = std::vector<std::optional<std::string>>;

class ReadQuery {
 public:
  explicit ReadQuery(std::unique_ptr<detail::Connection> connection);
  ~ReadQuery();
  ReadQuery(const ReadQuery&) = delete;
  ReadQuery& operator=(const ReadQuery&) = delete;

  // A read-only connection to the store at `location`; nothing is created or changed. The
  // caller has checked the store with OpenStore.
  static ResultOf<std::unique_ptr<ReadQuery>> Open(const std::string& location);

  // Runs `statements` in one read transaction, so their answers agree with each other; the
  // rows of each, in order. A lost connection is made again first.
  ResultOf<std::vector<std::vector<TextRow>>> Run(const std::vector<ReadStatement>& statements);

 private:
  std::unique_ptr<detail::Connection> db_;
};

}  // namespace kr::store
