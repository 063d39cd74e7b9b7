#include "pty_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace krsim {
namespace {

std::string errnoText(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// Raw 8N1 at 115200 so the slave passes every byte unchanged and echoes nothing back.
bool makeRaw(int fd) {
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) return false;
  cfmakeraw(&settings);
  settings.c_cflag |= CLOCAL | CREAD;
  cfsetispeed(&settings, B115200);
  cfsetospeed(&settings, B115200);
  return tcsetattr(fd, TCSANOW, &settings) == 0;
}

}  // namespace

PtyLink::~PtyLink() {
  removeLink();
  close();
}

bool PtyLink::open(std::string* error) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (master_ < 0) {
    *error = errnoText("posix_openpt");
    return false;
  }
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
    *error = errnoText("grantpt/unlockpt");
    return false;
  }
  char name[256];
  if (ptsname_r(master_, name, sizeof name) != 0) {
    *error = errnoText("ptsname_r");
    return false;
  }
  slave_path_ = name;
  // The settings stay with the slave while the master is open. Closing this temporary
  // descriptor also leaves the master in its "nobody holds the slave" state.
  const int slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (slave < 0) {
    *error = errnoText("open slave");
    return false;
  }
  const bool raw = makeRaw(slave);
  ::close(slave);
  if (!raw) {
    *error = errnoText("raw mode");
    return false;
  }
  return true;
}

bool PtyLink::makeLink(const std::string& path, std::string* error) {
  struct stat existing {};
  if (lstat(path.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
    *error = path + " exists and is not a symbolic link";
    return false;
  }
  // Build the link aside and rename it into place, so a watcher never sees it half made.
  const std::string temporary = path + ".kr-sim." + std::to_string(getpid());
  ::unlink(temporary.c_str());
  if (::symlink(slave_path_.c_str(), temporary.c_str()) != 0) {
    *error = errnoText(("symlink " + path).c_str());
    return false;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    *error = errnoText(("rename to " + path).c_str());
    ::unlink(temporary.c_str());
    return false;
  }
  link_path_ = path;
  return true;
}

void PtyLink::removeLink() {
  if (link_path_.empty()) return;
  char target[512];
  const ssize_t length = ::readlink(link_path_.c_str(), target, sizeof target - 1);
  if (length >= 0 && std::string(target, static_cast<size_t>(length)) == slave_path_) {
    ::unlink(link_path_.c_str());
  }
  link_path_.clear();
}

void PtyLink::close() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

short PtyLink::wait(short events, int timeout_ms) const {
  if (master_ < 0) return POLLHUP;
  pollfd entry{master_, events, 0};
  const int rc = ::poll(&entry, 1, timeout_ms);
  return rc > 0 ? entry.revents : 0;
}

bool PtyLink::heldOpen() const {
  return (wait(0, 0) & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

ssize_t PtyLink::read(uint8_t* buffer, size_t size) {
  if (master_ < 0) return -1;
  const ssize_t count = ::read(master_, buffer, size);
  if (count > 0) return count;
  if (count < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  return -1;
}

ssize_t PtyLink::write(const uint8_t* data, size_t size) {
  if (master_ < 0) return -1;
  const ssize_t count = ::write(master_, data, size);
  if (count >= 0) return count;
  if (errno == EAGAIN || errno == EINTR) return 0;
  return -1;
}

void PtyLink::discardPending() {
  if (master_ < 0) return;
  tcflush(master_, TCIOFLUSH);
  // The master's flush leaves alone what already sits in the slave's input buffer; only
  // a flush through the slave clears it. Open it just for that, and only while nobody
  // else holds it (an exclusive holder makes the open fail, which is fine).
  const int slave = ::open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (slave >= 0) {
    tcflush(slave, TCIFLUSH);
    ::close(slave);
  }
}

}  // namespace krsim
