// Runs the body of a store call in one transaction and turns whatever it throws into a
// Result: a write that met another writer head on runs again, everything else is answered.
#pragma once

#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include "store/connection.h"
#include "store/store.h"

namespace kr::store {

struct Store::State {
  std::unique_ptr<detail::Connection> db;
  std::function<int64_t()> now;
};

namespace detail {

// What a body returns when the call answers nothing but ok.
struct Done {};

// Conflicts between writers are settled by running again; past this many the store is
// answered as busy.
constexpr int kWriteAttempts = 40;

template <typename Body>
auto Transact(Connection& db, Access access, Body&& body) -> ResultOf<decltype(body())> {
  ResultOf<decltype(body())> result;
  for (int attempt = 1;; ++attempt) {
    try {
      db.EnsureConnected();
      db.Begin(access);
      result.value = body();
      db.Commit();
      return result;
    } catch (const StoreError& error) {
      db.Rollback();
      if (error.retry() && attempt < kWriteAttempts) {
        // Apart at random, so the writers that met do not meet again.
        thread_local std::minstd_rand jitter(std::random_device{}());
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + jitter() % (5 * attempt)));
        continue;
      }
      result.status = error.retry() ? Status::kUnreachable : error.status();
      result.message = error.message();
      return result;
    } catch (const std::exception& error) {
      db.Rollback();
      result.status = Status::kFailed;
      result.message = "the store at " + db.Location() + ": " + error.what();
      return result;
    }
  }
}

[[noreturn]] inline void Refuse(const std::string& message) {
  throw StoreError(Status::kRefused, message);
}

// Reading a column of a row.
int64_t Int(const std::optional<std::string>& cell);
std::optional<int64_t> OptionalInt(const std::optional<std::string>& cell);
double Real(const std::optional<std::string>& cell);
std::string Text(const std::optional<std::string>& cell);

}  // namespace detail
}  // namespace kr::store
