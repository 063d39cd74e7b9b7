// The detector's end of the serial cable: a pseudo-terminal master. The utility opens the
// slave as its COM port. The simulator never keeps the slave open itself, so the master
// reports a hang-up exactly while nobody holds the port.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace krsim {

class PtyLink {
 public:
  PtyLink() = default;
  PtyLink(const PtyLink&) = delete;
  PtyLink& operator=(const PtyLink&) = delete;
  ~PtyLink();

  // Opens a master and puts the slave into raw mode through a temporary open.
  bool open(std::string* error);
  const std::string& slavePath() const { return slave_path_; }

  // Makes `path` a symbolic link to the slave, replacing an existing link.
  bool makeLink(const std::string& path, std::string* error);
  // Removes the link made by makeLink, if it still points at this slave.
  void removeLink();

  // Closes the master: whoever holds the slave sees the line hang up.
  void close();

  // Waits up to `timeout_ms` for `events` (POLLIN, POLLOUT); returns the poll result
  // flags, POLLHUP among them while nobody holds the slave; 0 on time-out.
  short wait(short events, int timeout_ms) const;

  // Whether somebody holds the slave open right now.
  bool heldOpen() const;

  // Non-blocking read and write. Return the byte count, 0 when nothing can move now, -1
  // when the line is down (no slave holder: EIO) or the master is closed.
  ssize_t read(uint8_t* buffer, size_t size);
  ssize_t write(const uint8_t* data, size_t size);

  // Discards whatever is still queued in either direction, including bytes the slave
  // has buffered but nobody read, so nothing stale reaches the next opener.
  void discardPending();

 private:
  int master_ = -1;
  std::string slave_path_;
  std::string link_path_;
};

}  // namespace krsim
