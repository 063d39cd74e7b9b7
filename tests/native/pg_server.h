// A private PostgreSQL server for tests: a temporary data folder, a unix socket in that
// folder and no TCP port. It runs as the `postgres` user when the tests run as root. A
// guardian process stops it (pg_ctl stop -m immediate) and removes the folder once this
// process lets go of it: at Stop(), or when the test process ends in any way, a crash
// included.
#pragma once

#include <sys/types.h>

#include <string>

namespace kr::testing {

class PgServer {
 public:
  PgServer() = default;
  ~PgServer();
  PgServer(const PgServer&) = delete;
  PgServer& operator=(const PgServer&) = delete;

  // initdb and pg_ctl start; false with `error` (the server's log included) when either fails.
  bool Start(std::string& error);
  void Stop();
  // The server stopped hard (pg_ctl stop -m immediate), as a crash or a pulled cable would,
  // and started again on the same data.
  bool Halt();
  bool Resume();
  // SIGSTOP (or SIGCONT) to the postmaster and every process it started.
  void Freeze(bool frozen);

  // Creates an empty database and answers a URL that reaches it, with `password` in it when
  // one is given (the server trusts its local users, so any password is let through).
  bool CreateDatabase(const std::string& name, std::string& url, std::string& error,
                      const std::string& password = "") const;
  // Runs `sql` in database `name` as the server's superuser.
  bool Execute(const std::string& name, const std::string& sql, std::string& error) const;
  // A URL of database `name` on this server.
  std::string Url(const std::string& name, const std::string& password = "") const;

 private:
  std::string Options() const;

  std::string folder_;
  pid_t guardian_ = -1;
  int guardianPipe_ = -1;
};

// The server of this test executable, started on first use; a GoogleTest environment stops
// it when the tests are over. Null with `error` when it cannot start.
PgServer* SharedPgServer(std::string& error);

}  // namespace kr::testing
