// Times the utility's two long exchanges against kr-sim, through the portable core with an
// in-memory dialog:
//
//   kr_bench upload          firmware upgrade against kr-sim --baud-pace
//   kr_bench dump [--paced]  4 MiB flash dump against kr-sim (unpaced, or at line rate)
//   kr_bench station         kr-upgrade's station: eight paced devices against one
//
// Prints the figures and the ratios that bench/upload and bench/dump report.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/handlers/controls.h"
#include "app/handlers/dialog_screen.h"
#include "app/handlers/dump_handler.h"
#include "app/handlers/process_exit.h"
#include "app/handlers/upload_handlers.h"
#include "cli_process.h"
#include "payload/firmware_image.h"
#include "platform/recording/recording_dialog_host.h"
#include "protocol/update_mode.h"
#include "protocol/upload.h"
#include "serial/port.h"
#include "sim_process.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kLineBytesPerSecond = 115200.0 / 10.0;  // 8N1: ten bit times a byte
constexpr int kDevicePort = 3;

double Seconds(Clock::duration span) {
  return std::chrono::duration<double>(span).count();
}

double CpuSeconds(int who = RUSAGE_SELF) {
  rusage usage{};
  getrusage(who, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Device {
  std::string folder;
  kr::testing::SimProcess sim;

  bool Start(std::vector<std::string> args) {
    char pattern[] = "/tmp/kr-bench-XXXXXX";
    folder = ::mkdtemp(pattern);
    ::setenv("KR_COM_DIR", folder.c_str(), 1);
    kr::testing::SimLaunch launch;
    args.push_back("--no-banner");
    launch.args = args;
    launch.link = folder + "/COM" + std::to_string(kDevicePort);
    if (!sim.Start(launch)) return false;
    return kr::OpenComNumber(kDevicePort, kr::kDeviceBaudRate);
  }
  ~Device() {
    kr::ClosePort();
    sim.Stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

void NoExit(int) {}

int BenchUpload() {
  Device device;
  if (!device.Start({"--baud-pace"})) return std::fprintf(stderr, "kr-sim did not start\n"), 1;
  kr::platform::RecordingDialogHost dialog;
  kr::platform::InstallDialogHost(&dialog);
  kr::DialogScreenScope screen;  // what the core tells shows on the dialog
  kr::SetProcessExit(NoExit);
  kr::UnscrambleImage();
  if (!kr::EnterUpdateMode()) return std::fprintf(stderr, "no update mode\n"), 1;

  // The upload phase ends when the device's completion token has been read and the status
  // line turns to the programming text.
  Clock::time_point uploaded{};
  dialog.onText = [&](int id, const std::string& text) {
    if (id == kr::control::kStatusLine && text == "Programming Firmware, Please wait ...")
      uploaded = Clock::now();
  };
  const double cpuStart = CpuSeconds();
  const Clock::time_point start = Clock::now();
  kr::OnFirmwareUpgrade();
  const Clock::time_point end = Clock::now();
  const double cpu = CpuSeconds() - cpuStart;

  if (uploaded == Clock::time_point{} || dialog.messages.empty() ||
      dialog.messages.back().text != "F/W Upgrade Finish, Please Remove USB Cable") {
    std::fprintf(stderr, "the upgrade did not finish\n");
    return 1;
  }
  const double lineTime = (7.0 + 65536.0) / kLineBytesPerSecond;
  const double uploadTime = Seconds(uploaded - start);
  const double wall = Seconds(end - start);
  std::printf("upload phase      %.3f s\n", uploadTime);
  std::printf("line time         %.3f s  ((7 + 65536) x 10 / 115200)\n", lineTime);
  std::printf("upload ratio      %.4f\n", uploadTime / lineTime);
  std::printf("whole upgrade     %.3f s wall, %.3f s CPU\n", wall, cpu);
  std::printf("CPU share         %.2f %%\n", 100.0 * cpu / wall);
  return 0;
}

int BenchDump(bool paced) {
  Device device;
  std::vector<std::string> args;
  if (paced) args.push_back("--baud-pace");
  if (!device.Start(args)) return std::fprintf(stderr, "kr-sim did not start\n"), 1;
  kr::platform::RecordingDialogHost dialog;
  kr::platform::InstallDialogHost(&dialog);
  kr::DialogScreenScope screen;  // what the core tells shows on the dialog
  const std::string work = device.folder + "/work";
  std::filesystem::create_directory(work);
  std::filesystem::current_path(work);

  const double cpuStart = CpuSeconds();
  const Clock::time_point start = Clock::now();
  kr::OnDumpFlash();
  const double wall = Seconds(Clock::now() - start);
  const double cpu = CpuSeconds() - cpuStart;
  if (dialog.messages.empty() ||
      dialog.messages.back().text != "Dump into ' Dump.Bin ' successfull" ||
      std::filesystem::file_size(work + "/Dump.bin") != 4194304) {
    std::fprintf(stderr, "the dump did not finish\n");
    return 1;
  }
  const double mib = 4194304.0 / 1048576.0;
  std::printf("dump              %.3f s wall, %.3f s CPU\n", wall, cpu);
  std::printf("throughput        %.3f MiB/s\n", mib / wall);
  std::printf("CPU share         %.2f %%\n", 100.0 * cpu / wall);
  if (paced) {
    // Enter token, answer, dump frame, the flash, completion token, exit token.
    const double lineTime = (18.0 + 10.0 + 7.0 + 4194304.0 + 15.0 + 11.0) / kLineBytesPerSecond;
    std::printf("line time         %.3f s\n", lineTime);
    std::printf("dump ratio        %.4f\n", wall / lineTime);
  }
  return 0;
}

// One station run with the firmware recipe on `ports` devices: its wall time, and the CPU
// time of the station and its workers (this program's children once they are reaped).
struct StationRun {
  bool ok = false;
  double wall = 0;
  double cpu = 0;
};

StationRun RunStation(int ports, const std::string& folder) {
  std::string list;
  for (int n = 1; n <= ports; ++n)
    list += (n > 1 ? "," : "") + std::string("COM") + std::to_string(n);
  // The programming wait counts changes of the clock's seconds, so both runs start at the
  // same point of a second to wait alike.
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto intoSecond = now - std::chrono::duration_cast<std::chrono::seconds>(now);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100) - intoSecond);
  StationRun run;
  const double cpuStart = CpuSeconds(RUSAGE_CHILDREN);
  const Clock::time_point start = Clock::now();
  kr::testing::CliProcess station;
  if (!station.Start({"station", "--ports", list, "--recipe", "firmware", "--db",
                      "station-" + std::to_string(ports) + ".db"},
                     folder))
    return run;
  const int status = station.Wait(std::chrono::minutes(5));
  run.wall = Seconds(Clock::now() - start);
  run.cpu = CpuSeconds(RUSAGE_CHILDREN) - cpuStart;
  run.ok = status == 0;
  if (!run.ok)
    std::fprintf(stderr, "station ended with %d:\n%s%s", status, station.Out().c_str(),
                 station.Err().c_str());
  return run;
}

int BenchStation() {
  constexpr int kDevices = 8;
  char pattern[] = "/tmp/kr-bench-station-XXXXXX";
  const std::string folder = ::mkdtemp(pattern);
  ::setenv("KR_COM_DIR", folder.c_str(), 1);
  std::vector<std::unique_ptr<kr::testing::SimProcess>> sims;
  for (int n = 1; n <= kDevices; ++n) {
    sims.push_back(std::make_unique<kr::testing::SimProcess>());
    kr::testing::SimLaunch launch;
    launch.args = {"--baud-pace"};
    launch.link = folder + "/COM" + std::to_string(n);
    if (!sims.back()->Start(launch)) return std::fprintf(stderr, "kr-sim did not start\n"), 1;
  }
  const StationRun one = RunStation(1, folder);
  const StationRun eight = RunStation(kDevices, folder);
  sims.clear();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (!one.ok || !eight.ok) return std::fprintf(stderr, "a station run failed\n"), 1;
  std::printf("one device        %.3f s wall, %.3f s CPU (station and worker)\n", one.wall,
              one.cpu);
  std::printf("eight devices     %.3f s wall, %.3f s CPU (station and workers)\n", eight.wall,
              eight.cpu);
  std::printf("wall ratio        %.4f  (eight devices over one)\n", eight.wall / one.wall);
  std::printf("CPU share         %.2f %% of one core (eight devices)\n",
              100.0 * eight.cpu / eight.wall);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "upload") return BenchUpload();
  if (mode == "dump") return BenchDump(argc > 2 && std::string(argv[2]) == "--paced");
  if (mode == "station") return BenchStation();
  std::fprintf(stderr, "usage: kr_bench upload | kr_bench dump [--paced] | kr_bench station\n");
  return 2;
}
