// Test lines over real pseudo-terminals: a pty whose master the test drives, and a folder
// of COMn links that the POSIX serial backend resolves through KR_COM_DIR.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace kr::testing {

class PtyLine {
 public:
  PtyLine();
  ~PtyLine();
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;

  const std::string& SlavePath() const { return slavePath_; }
  void Write(const std::string& bytes);
  // Writes `bytes` every `interval` from a thread of its own until destroyed or stopped.
  void Repeat(const std::string& bytes, std::chrono::milliseconds interval);
  // Writes each piece after the gap before it, from a thread of its own.
  void Trickle(const std::string& bytes, std::chrono::milliseconds gap);
  void Stop();
  // Closes the master: whoever holds the slave sees a hang-up.
  void HangUp();
  // Whether anybody holds the slave open.
  bool SlaveHeld() const;
  // Everything the holder of the slave wrote so far.
  std::string ReadWritten();

 private:
  int master_ = -1;
  std::string slavePath_;
  std::thread writer_;
  std::atomic<bool> stop_{false};
};

// A temporary KR_COM_DIR: links COMn to any path. Restores the environment when destroyed.
class ComFolder {
 public:
  ComFolder();
  ~ComFolder();
  void Link(int comNumber, const std::string& target);
  std::string PathOf(int comNumber) const;

 private:
  std::string folder_;
};

}  // namespace kr::testing
