// Every store test runs on both databases: an SQLite file in a temporary folder, and a fresh
// database on the test executable's private PostgreSQL server.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "store/store.h"

namespace kr::store {
// Statuses by name in test messages.
inline void PrintTo(Status status, std::ostream* out) {
  *out << StatusName(status);
}
}  // namespace kr::store

namespace kr::testing {

enum class StoreKind { kSqlite, kPostgres };

std::string StoreKindName(const ::testing::TestParamInfo<StoreKind>& info);

class StoreTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new, empty location of this test's kind (a file not yet made, or an empty database).
  std::string FreshLocation(const std::string& password = "");
  // Opens `location` and fails the test when it cannot.
  std::unique_ptr<store::Store> OpenOrFail(const std::string& location);
  // Runs SQL on the database behind `location` directly, past the store's rules: to plant
  // what the store itself would never write.
  void Plant(const std::string& location, const std::string& sql);
  // The first column of the first row of `sql`, read the same way.
  std::string Peek(const std::string& location, const std::string& sql);

  bool Postgres() const { return GetParam() == StoreKind::kPostgres; }
  const std::string& Folder() const { return folder_; }

  // The store of the test, at `location_`.
  std::string location_;
  std::unique_ptr<store::Store> store_;

 private:
  std::string folder_;
  int locations_ = 0;
};

#define KR_STORE_BACKENDS(Suite)                                                                 \
  INSTANTIATE_TEST_SUITE_P(                                                                      \
      Backends, Suite,                                                                           \
      ::testing::Values(::kr::testing::StoreKind::kSqlite, ::kr::testing::StoreKind::kPostgres), \
      ::kr::testing::StoreKindName)

// A store call's result, for EXPECT_ and ASSERT_ messages.
::testing::AssertionResult IsOk(const store::Result& result);

}  // namespace kr::testing
