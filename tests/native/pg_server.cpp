/*
 * Starts a throwaway PostgreSQL server for tests and gives them URLs and SQL access to it. Start
 * finds the newest installed server programs, makes a temporary folder, forks a guardian process
 * and then runs initdb and pg_ctl start through Run, which drops to the postgres user when running
 * as root. The guardian blocks on a pipe whose only write end this process keeps. When Stop closes
 * that end, or this process dies, the guardian stops the server and deletes the folder.
 * SharedPgServer hands every test the same instance, started lazily once and stopped by a
 * GoogleTest environment.
 */
#include "pg_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace kr::testing {
namespace {

namespace fs = std::filesystem;

// Debian keeps the server's programs in /usr/lib/postgresql/<version>/bin: the newest.
std::string ServerBin() {
  // best stays empty when no version folder holds initdb or the folder cannot be read, since the
  // error is swallowed. atoi takes the leading number, so folders 15 and 16 yield 16 in any
  // iteration order.
  std::string best;
  int bestVersion = -1;
  std::error_code failure;
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", failure)) {
    const std::string version = entry.path().filename().string();
    if (!fs::exists(entry.path() / "bin" / "initdb")) continue;
    const int number = std::atoi(version.c_str());
    if (number > bestVersion) {
      bestVersion = number;
      best = (entry.path() / "bin").string();
    }
  }
  return best;
}

// Runs `args` to its end, as the postgres user when this process is root, its output
// appended to `log`. Answers its exit status.
int Run(const std::vector<std::string>& args, const std::string& log) {
  // In the child, exit code 126 means it could not become postgres and 127 means execv failed. The
  // parent answers -1 for a failed fork or wait, or a death by signal.
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0) {
      const passwd* postgres = getpwnam("postgres");
      if (!postgres || setgid(postgres->pw_gid) != 0 || setuid(postgres->pw_uid) != 0) _exit(126);
    }
    // Opened as the server's user, so the server can write to the same log.
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out >= 0) {
      // If the log cannot be opened, the child keeps the parent's stdout and stderr.
      dup2(out, 1);
      dup2(out, 2);
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // execv does not search PATH, so args[0] must be a full path, as every caller builds from
    // ServerBin.
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Answers the last 2000 characters: a 5000-character log gives characters 3000 to 4999. A missing
// file gives an empty string.
std::string Tail(const std::string& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

}  // namespace

PgServer::~PgServer() {
  Stop();
}

bool PgServer::Start(std::string& error) {
  const std::string bin = ServerBin();
  if (bin.empty()) {
    error = "PostgreSQL's server is not installed (/usr/lib/postgresql/*/bin): run tools/setup";
    return false;
  }
  // mkdtemp fills the XXXXXX in place. folder_ is set only after it succeeds.
  char folder[] = "/tmp/kr-pg-XXXXXX";
  if (!mkdtemp(folder)) {
    error = "cannot make a folder for the server";
    return false;
  }
  folder_ = folder;
  if (geteuid() == 0) {
    const passwd* postgres = getpwnam("postgres");
    // The postgres user must own the folder to create the data folder and logs inside it.
    if (!postgres || chown(folder, postgres->pw_uid, postgres->pw_gid) != 0) {
      error = "there is no postgres user to run the server as";
      return false;
    }
  }
  // The guardian: in a session of its own, so it outlives a kill of the test's process group.
  int ends[2];
  // O_CLOEXEC keeps programs started by Run from holding the write end, which would delay the
  // guardian's end-of-file.
  if (pipe2(ends, O_CLOEXEC) != 0) {
    error = "cannot make a pipe";
    return false;
  }
  const std::string data = folder_ + "/data";
  const std::string log = folder_ + "/server.log";
  guardian_ = fork();
  if (guardian_ == 0) {
    setsid();
    // The guardian drops its own copy of the write end; otherwise read would never see
    // end-of-file.
    close(ends[1]);
    // Nothing is ever written: the end of the pipe is the signal.
    for (char byte;;) {
      // read answers 0 once every write end is closed. EINTR is retried, and any other error also
      // ends the wait.
      const ssize_t got = read(ends[0], &byte, 1);
      if (got == 0 || (got < 0 && errno != EINTR)) break;
    }
    // postmaster.pid exists only while the data folder is in use by a server.
    if (fs::exists(data + "/postmaster.pid"))
      Run({bin + "/pg_ctl", "stop", "-D", data, "-m", "immediate", "-s"}, "/dev/null");
    std::error_code failure;
    fs::remove_all(folder_, failure);
    // _exit keeps the child from running the parent's exit handlers and test teardown.
    _exit(0);
  }
  close(ends[0]);
  // guardianPipe_ is set even when fork failed, so Stop still closes it.
  guardianPipe_ = ends[1];
  if (guardian_ < 0) {
    error = "cannot start the server's guardian";
    return false;
  }
  // The superuser is named postgres with trust authentication, which Url and Execute rely on.
  if (Run({bin + "/initdb", "-D", data, "-U", "postgres", "--auth=trust", "-E", "UTF8", "--no-sync",
           "--no-instructions"},
          log) != 0) {
    error = "initdb failed:\n" + Tail(log);
    return false;
  }
  // -w makes pg_ctl wait up to 60 seconds for connections to be accepted. pg_ctl's own output goes
  // to a log of its own.
  if (Run({bin + "/pg_ctl", "start", "-D", data, "-l", log, "-w", "-t", "60", "-o", Options()},
          folder_ + "/pg_ctl.log") != 0) {
    error = "pg_ctl start failed:\n" + Tail(log) + Tail(folder_ + "/pg_ctl.log");
    return false;
  }
  return true;
}

// A unix socket in the folder and no TCP port. Nothing here needs to survive a power cut
// (no fsync), but a commit must survive the server's own crash (Halt): a commit is written
// to the WAL before it is answered.
std::string PgServer::Options() const {
  return "-k " + folder_ + " -c listen_addresses='' -c fsync=off -c full_page_writes=off";
}

// An immediate stop skips the shutdown checkpoint, so Resume's start must recover from the WAL.
// Both rescan ServerBin on each call.
bool PgServer::Halt() {
  return Run({ServerBin() + "/pg_ctl", "stop", "-D", folder_ + "/data", "-m", "immediate", "-s"},
             "/dev/null") == 0;
}

bool PgServer::Resume() {
  return Run({ServerBin() + "/pg_ctl", "start", "-D", folder_ + "/data", "-l",
              folder_ + "/server.log", "-w", "-t", "60", "-o", Options()},
             folder_ + "/pg_ctl.log") == 0;
}

void PgServer::Freeze(bool frozen) {
  std::ifstream pidFile(folder_ + "/data/postmaster.pid");
  long postmaster = 0;
  // The first line of postmaster.pid is the postmaster's pid. If the file is missing or
  // unreadable, Freeze does nothing.
  if (!(pidFile >> postmaster) || postmaster <= 0) return;
  std::vector<pid_t> group = {pid_t(postmaster)};
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // Skips non-process entries of /proc such as "self".
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text;
    if (!std::getline(stat, text)) continue;
    // A command name may contain ')', so the last one is used. For "123 (postgres) S 100 ...", the
    // text after ") " gives state S and parent 100.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    char state;
    long parent = 0;
    // Only direct children of the postmaster are collected.
    if (rest >> state >> parent && parent == postmaster) group.push_back(pid_t(std::stol(name)));
  }
  for (pid_t pid : group) kill(pid, frozen ? SIGSTOP : SIGCONT);
}

void PgServer::Stop() {
  // Closing the last write end wakes the guardian, and waitpid returns once the server is stopped
  // and the folder removed. The reset fields make a second call do nothing.
  if (guardianPipe_ >= 0) close(guardianPipe_);
  guardianPipe_ = -1;
  if (guardian_ > 0) waitpid(guardian_, nullptr, 0);
  guardian_ = -1;
}

std::string PgServer::Url(const std::string& name, const std::string& password) const {
  return "postgresql://postgres" + (password.empty() ? "" : ":" + password) + "@/" + name +
         "?host=" + folder_;
}

bool PgServer::Execute(const std::string& name, const std::string& sql, std::string& error) const {
  // Each call opens its own connection. The deleters close it and clear the result on every return
  // path.
  std::unique_ptr<PGconn, decltype(&PQfinish)> admin(PQconnectdb(Url(name).c_str()), PQfinish);
  if (PQstatus(admin.get()) != CONNECTION_OK) {
    error = PQerrorMessage(admin.get());
    return false;
  }
  std::unique_ptr<PGresult, decltype(&PQclear)> done(PQexec(admin.get(), sql.c_str()), PQclear);
  const ExecStatusType status = PQresultStatus(done.get());
  // Only the status of the last result is checked. Rows are discarded.
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    error = PQerrorMessage(admin.get());
    return false;
  }
  return true;
}

bool PgServer::CreateDatabase(const std::string& name, std::string& url, std::string& error,
                              const std::string& password) const {
  // Runs in the postgres database because the new one does not exist yet. name goes into the SQL
  // unquoted, so it must be a plain identifier. url is written only on success.
  if (!Execute("postgres", "CREATE DATABASE " + name, error)) return false;
  url = Url(name, password);
  return true;
}

namespace {

class PgServerEnvironment : public ::testing::Environment {
 public:
  PgServer* Server(std::string& error) {
    // tried_ makes a failed start final: later callers get the same error without a retry.
    if (!tried_) {
      tried_ = true;
      server_ = std::make_unique<PgServer>();
      // Stop after a failed start lets the guardian remove the folder.
      if (!server_->Start(startError_)) server_->Stop();
    }
    error = startError_;
    return startError_.empty() ? server_.get() : nullptr;
  }
  void TearDown() override {
    if (server_) server_->Stop();
  }

 private:
  bool tried_ = false;
  std::string startError_;
  std::unique_ptr<PgServer> server_;
};

// Registered during static initialization. GoogleTest owns the environment and returns the same
// pointer it was given.
PgServerEnvironment* const environment =
    static_cast<PgServerEnvironment*>(::testing::AddGlobalTestEnvironment(new PgServerEnvironment));

}  // namespace

PgServer* SharedPgServer(std::string& error) {
  return environment->Server(error);
}

}  // namespace kr::testing
