// Exclusive use of the port: a second program that opens the port in use is refused, and
// every way an exchange ends (success, refusal, error, lost device, closing the dialog) lets
// the port go, so another program, or this one, can open it again.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/handlers/connect_handler.h"
#include "app/handlers/lost_device_text.h"
#include "app/handlers/test_handlers.h"
#include "app/handlers/upload_handlers.h"
#include "device_fixture.h"
#include "platform/serial_device.h"
#include "protocol/connection.h"
#include "protocol/link_lost.h"
#include "serial/port.h"

namespace kr {
namespace {

// Another program that opens a COM port the way this one does, in a process of its own.
class OtherProgram {
 public:
  ~OtherProgram() { Release(); }
  // Opens COM `comNumber` and keeps it open until Release; whether the open succeeded.
  bool Hold(int comNumber) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      close(toChild[1]);
      close(fromChild[0]);
      const auto device = platform::OpenSerialDevice(comNumber);
      const char opened = device ? 1 : 0;
      (void)!write(fromChild[1], &opened, 1);
      char ignored;
      (void)!read(toChild[0], &ignored, 1);  // until the test lets go
      _exit(0);
    }
    close(toChild[0]);
    close(fromChild[1]);
    release_ = toChild[1];
    char opened = 0;
    const bool answered = read(fromChild[0], &opened, 1) == 1;
    close(fromChild[0]);
    return answered && opened == 1;
  }
  void Release() {
    if (pid_ <= 0) return;
    close(release_);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
};

bool OtherProgramCanOpen(int comNumber) {
  OtherProgram other;
  return other.Hold(comNumber);
}

class ExclusivePort : public testing::DeviceTest {};

TEST_F(ExclusivePort, APortInUseIsRefusedEitherWay) {
  // The utility holds the device's port: another program cannot have it.
  StartDevice({}, false);
  ASSERT_TRUE(ConnectByScan());
  EXPECT_FALSE(OtherProgramCanOpen(kDevicePort));

  // Another program holds it: the GPS test's open is refused with the port's number.
  ResetSerialState();
  OtherProgram other;
  ASSERT_TRUE(other.Hold(kDevicePort));
  dialog.comSelection = kDevicePort - 1;
  dialog.messages.clear();
  OnGpsTest();
  ASSERT_EQ(MessageTexts(), std::vector<std::string>{"Can not Open COM3"});
  EXPECT_FALSE(dialog.messages[0].hasCaption);
  EXPECT_EQ(dialog.messages[0].owner, platform::MessageOwner::kNone);
  EXPECT_FALSE(portHandle);
  other.Release();
  EXPECT_TRUE(OpenComNumber(kDevicePort, kDeviceBaudRate)) << "free again once it is let go";
}

struct ExitPath {
  const char* name;
  std::vector<std::string> options;
  bool connectFirst;
  void (*action)();
  std::vector<std::string> messages;
};

const ExitPath kExitPaths[] = {
    {"an accepted upload", {}, true, OnWriteGpsSample, {}},
    {"a checksum error",
     {"--checksum", "error"},
     true,
     OnWriteGpsSample,
     {"Checksum error,please update again ... "}},
    {"no update-mode answer",
     {"--answer", "none", "--no-banner"},
     false,
     OnLedTest,
     {"Device can not into update mode"}},
    {"a finished self-test", {"--no-banner"}, false, OnAdTest, {}},
    {"the GPS test", {}, false, OnGpsTest, {}},
    {"closing the dialog", {}, true, EndDetectedConnection, {}},
};

TEST_F(ExclusivePort, EveryWayOutLetsThePortGo) {
  work.Write("GPS.txt", "abc");
  dialog.comSelection = kDevicePort - 1;
  for (const ExitPath& path : kExitPaths) {
    SCOPED_TRACE(path.name);
    StartDevice(path.options, false);
    if (path.connectFirst) {
      ASSERT_TRUE(ConnectByScan());
    } else if (path.action != OnGpsTest) {
      ASSERT_TRUE(OpenComNumber(kDevicePort, kDeviceBaudRate));
    }
    dialog.messages.clear();
    path.action();
    EXPECT_EQ(MessageTexts(), path.messages);
    EXPECT_FALSE(portHandle);
    EXPECT_TRUE(OtherProgramCanOpen(kDevicePort));
    EXPECT_TRUE(OpenComNumber(kDevicePort, kDeviceBaudRate));
    ResetSerialState();
    sim.Stop();
  }
}

TEST_F(ExclusivePort, ADeviceThatStopsTakingBytesIsLostAndItsPortLetGo) {
  // A line whose other end takes nothing: the upload's writes stall, the write time-out
  // ends one with nothing written, and the device counts as gone. The line itself remains,
  // so it shows whether the port was let go.
  testing::PtyLine line;
  coms.Link(1, line.SlavePath());
  work.Write("GPS.txt", std::string(1048576, 'g'));
  ASSERT_TRUE(OpenPort(0, kDeviceBaudRate));
  OnWriteGpsSample();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{kConnectionLostText});
  EXPECT_FALSE(portHandle);
  EXPECT_FALSE(line.SlaveHeld());
  EXPECT_TRUE(OtherProgramCanOpen(1));
}

}  // namespace
}  // namespace kr
