// The faults of the station and the command line that were mended, each a case against kr-sim
// devices with kr-upgrade run as a process: what happens meanwhile, the exit status, what it
// says, and what the devices and the store show afterwards.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_process.h"
#include "pty_line.h"
#include "sim_process.h"
#include "station/worker_channel.h"
#include "station_store_view.h"
#include "work_folder.h"

namespace kr {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::CliProcess;
using testing::Lines;
using testing::SimProcess;
using testing::Until;

// The fields of a unit row in the store.
constexpr char kFwAfter[] = "fw_after";
constexpr char kIdentity[] = "identity";
constexpr char kGps[] = "gps";
constexpr char kFirmware[] = "firmware";
constexpr char kVerdict[] = "verdict";

// Fixture shared by every case in kFaults and by the rework test. It holds a folder of simulated
// COM links, the working folder where kr-upgrade runs and keeps its store, and the running kr-sim
// devices keyed by COM number. secondRun and secondStatus carry a result from one case's meanwhile
// step to its after step.
class StationFaults : public ::testing::Test {
 public:
  // Assigning a fresh unique_ptr destroys any device already on this number. The new one is linked
  // at the COM folder's path for `com`, so kr-upgrade finds it by that COM name. A failed start is
  // only recorded as a test failure, and the object is still returned.
  SimProcess& StartSim(int com, const std::vector<std::string>& args) {
    auto& sim = sims[com];
    sim = std::make_unique<SimProcess>();
    testing::SimLaunch launch;
    launch.args = args;
    launch.link = coms.PathOf(com);
    EXPECT_TRUE(sim->Start(launch));
    return *sim;
  }
  // Erasing destroys the SimProcess, which is how a case makes a unit vanish from its port.
  // Erasing a number with no device does nothing.
  void StopSim(int com) { sims.erase(com); }

  // Waits until the output of `run` holds `text`.
  bool WaitForOutput(const CliProcess& run, const std::string& text,
                     milliseconds limit = seconds(30)) {
    // Stdout and stderr are joined on every poll, so the text may appear in either stream. Returns
    // false if the limit passes first.
    return Until([&] { return (run.Out() + run.Err()).find(text) != std::string::npos; }, limit);
  }
  // The JSON events of `run` so far named `event`.
  std::vector<nlohmann::json> Events(const CliProcess& run, const std::string& event) {
    std::vector<nlohmann::json> found;
    for (const std::string& line : Lines(run.Out())) {
      // Parsing with exceptions off gives a discarded value for lines that are not JSON, and
      // is_object rejects it. Mixed output is therefore skipped instead of throwing.
      const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
      // value("event", "") yields an empty name for objects without an event key, so they never
      // match.
      if (object.is_object() && object.value("event", "") == event) found.push_back(object);
    }
    return found;
  }
  // The process id of the station's `nth` worker (counted from 1), once it has started.
  long WorkerPid(const CliProcess& run, size_t nth) {
    // Stays -1 if the nth worker event does not show within 30 s or carries no positive pid.
    // Callers assert that the result is positive.
    long pid = -1;
    Until(
        [&] {
          const std::vector<nlohmann::json> workers = Events(run, "worker");
          // The whole output is parsed again on each poll. nth counts from 1, so a restarted
          // worker's event is workers[1] when nth is 2.
          if (workers.size() >= nth) pid = workers[nth - 1].value("pid", -1L);
          return pid > 0;
        },
        seconds(30));
    return pid;
  }
  // The store file sits in the working folder, and the case loop removes it between cases.
  std::string Store() const { return work.Path() + "/kr-station.db"; }
  std::vector<testing::UnitRow> LogRows() { return testing::StoreUnitRows(Store()); }
  // The lines of the report of the device on `com` that follow the first line starting with
  // `after`.
  std::vector<std::string> ReportAfter(int com, const std::string& after) {
    const std::vector<std::string> lines = sims[com]->ReportLines();
    std::vector<std::string> following;
    bool seen = false;
    for (const std::string& line : lines) {
      if (seen) following.push_back(line);
      // The flag is set after the push, so the matching line itself is left out. Later matches
      // count as ordinary lines. For example, the lines {open, upload-abort, exit} with `after`
      // "upload-abort" give {exit}. With no match the result is empty.
      seen = seen || line.compare(0, after.size(), after) == 0;
    }
    return following;
  }

  // A number of station "line-1" on COM9 left reserved, as a kill right after its allocation
  // leaves it.
  void PlantUnsettled() {
    // Writes through the store API before kr-upgrade starts. It opens series "default" over 10 to
    // 19 and allocates a number to line-1 on COM9, with nothing afterwards settling it. Runs from
    // a case's before hook, once devices and files are in place.
    auto opened = store::OpenStore(Store());
    ASSERT_TRUE(opened.ok()) << opened.message;
    ASSERT_TRUE(opened.value->OpenSeries("default", 10, 19).ok());
    ASSERT_TRUE(opened.value->Allocate("default", "line-1", "COM9", "planted").ok());
  }

  testing::ComFolder coms;
  testing::WorkFolder work;
  // Keyed by COM number. Cleared at the end of every case, so no device outlives its case.
  std::map<int, std::unique_ptr<SimProcess>> sims;
  std::string secondRun;  // what a second kr-upgrade said meanwhile
  // Holds -1 until the port-in-use case records the second run's status.
  int secondStatus = -1;
};

// One row of the table-driven test: devices to start, files to write, the command to run, what to
// do while it runs, the expected status and output, and checks afterwards.
struct Fault {
  const char* name;
  std::map<int, std::vector<std::string>> sims;  // COM number: kr-sim's options
  std::map<std::string, std::string> files;      // in the working folder
  std::vector<std::string> args;                 // kr-upgrade's; none: no run of it
  // Called after the CLI has started and before Wait. Some cases signal the process here, which is
  // how the stop and kill statuses arise. When null, the test only waits.
  std::function<void(StationFaults&, CliProcess&)> meanwhile;
  // Compared with the CLI's exit status. Cases that kill the CLI itself expect 128 + SIGKILL.
  int status;
  // Each fragment must appear somewhere in stdout plus stderr. Their order is not checked.
  std::vector<std::string> says;
  // Runs whether or not there was a CLI run, so a case with empty args can be a plain in-process
  // check.
  std::function<void(StationFaults&)> after;
  // Defaulted so that rows listing eight fields leave it null. Only the settlement-after-kill case
  // sets it.
  std::function<void(StationFaults&)> before = nullptr;  // what the store holds beforehand
};

// Country and Dist are empty here. The two identity cases that use it check that an empty value
// keeps the device's own.
const std::string kDefaults = "Country:;FW:1.4;HW:0.1;Date:20;SN: 555;Dist:;Model:KR-1;";

// The case in which the station's worker is killed in the middle of a firmware upload.
void KillWorkerInUpload(StationFaults& t, CliProcess& station, int signal, size_t nth) {
  // The first two cases share this. It waits for the nth worker's pid, then for the COM3 device to
  // report received data, so the signal lands in the middle of the upload.
  const long pid = t.WorkerPid(station, nth);
  ASSERT_GT(pid, 0);
  // The device number is fixed at 3, so callers must have started a device on COM3.
  ASSERT_TRUE(t.sims[3]->WaitForReceived(20000, seconds(30)));
  ::kill(pid_t(pid), signal);
  // Waiting for worker-ended keeps later steps, such as swapping the device or reading a second
  // worker, from racing the station's handling of the dead worker.
  ASSERT_TRUE(t.WaitForOutput(station, "\"event\":\"worker-ended\""));
}

// Cases run in this order on one fixture. Each one starts with no devices and without the store
// file, DefaultSN.Dat or GPS.txt.
const Fault kFaults[] = {
    {"a worker killed in the middle of a unit fails it, logs it and takes it out of update mode",
     {{3, {"--baud-pace"}}},
     {},
     {"--json", "station", "--ports", "COM3", "--recipe", "firmware"},
     [](StationFaults& t, CliProcess& station) { KillWorkerInUpload(t, station, SIGKILL, 1); },
     8,
     {"\"released\":true", "\"status\":137", "\"unit\":\"failed\""},
     [](StationFaults& t) {
       // Without --loop one unit is handled, so there is one row. The reported status 137 is 128
       // plus SIGKILL's 9.
       auto rows = t.LogRows();
       ASSERT_EQ(rows.size(), 1u);
       EXPECT_EQ(rows[0][kFirmware], "worker-ended");
       EXPECT_EQ(rows[0][kVerdict], "failed");
       // After the cut upload, the station's exit token.
       const std::vector<std::string> after = t.ReportAfter(3, "upload-abort");
       // Searches all the lines after upload-abort, so exit need not come right after it.
       EXPECT_NE(std::find(after.begin(), after.end(), "exit"), after.end());
     }},
    {"a worker that crashes with --loop is started again and the line goes on",
     {{3, {"--baud-pace"}}},
     {},
     {"--json", "station", "--loop", "--ports", "COM3", "--recipe", "firmware"},
     [](StationFaults& t, CliProcess& station) {
       // SIGABRT this time, so the reported worker status is 134, which is 128 plus SIGABRT's 6.
       KillWorkerInUpload(t, station, SIGABRT, 1);
       // --loop starts a second worker, which shows up as the second worker event.
       ASSERT_GT(t.WorkerPid(station, 2), 0);
       // The cut unit goes, the next one comes and gets its firmware.
       t.StopSim(3);
       ASSERT_TRUE(t.WaitForOutput(station, "\"what\":\"port\""));
       t.StartSim(3, {});
       // The longer limit covers a full firmware upload to the fresh unit.
       ASSERT_TRUE(t.WaitForOutput(station, "\"verdict\":\"ok\"", seconds(60)));
       // SIGINT ends the looping station.
       station.Signal(SIGINT);
     },
     8,
     {"\"status\":134"},
     [](StationFaults& t) {
       auto rows = t.LogRows();
       // Two rows, in order: the killed unit, then its replacement.
       ASSERT_EQ(rows.size(), 2u);
       EXPECT_EQ(rows[0][kVerdict], "failed");
       EXPECT_EQ(rows[1][kFirmware], "ok");
       EXPECT_EQ(rows[1][kFwAfter], "2.2");  // the carried demo image's version
       EXPECT_EQ(rows[1][kVerdict], "ok");
     }},
    {"a unit that stops answering fails after the command's limit",
     {{3, {"--no-completion"}}},
     {},
     {"--timeout", "3", "--port", "COM3", "upgrade"},
     nullptr,
     6,
     {"the device did not answer within 3 s"},
     [](StationFaults& t) {
       // The port let go: the device's last event is its close.
       EXPECT_TRUE(Until([&] { return t.sims[3]->ReportLines().back() == "close"; }, seconds(2)));
     }},
    {"a unit that stops answering fails at the station after the limit",
     {{3, {"--no-completion"}}},
     {},
     {"station", "--ports", "COM3", "--recipe", "firmware", "--timeout", "3"},
     nullptr,
     8,
     {"the device did not answer within 3 s"},
     [](StationFaults& t) {
       // The station form of the same timeout is checked through the store rather than through the
       // device's report.
       auto rows = t.LogRows();
       ASSERT_EQ(rows.size(), 1u);
       EXPECT_EQ(rows[0][kVerdict], "failed");
     }},
    {"the workers of a killed station end",
     {},
     {},
     {"--json", "station", "--loop", "--ports", "COM3", "--recipe", "firmware"},
     [](StationFaults& t, CliProcess& station) {
       // The pid is taken before the kill, because once killed the station reports nothing more.
       const long worker = t.WorkerPid(station, 1);
       ASSERT_GT(worker, 0);
       // No device is started in this case, so the worker is waiting for a port when the station
       // is killed.
       ASSERT_TRUE(t.WaitForOutput(station, "\"what\":\"port\""));
       // SIGKILL gives the station no chance to stop its worker. The check is that the worker
       // still ends within 15 s.
       station.Signal(SIGKILL);
       EXPECT_TRUE(Until([&] { return testing::ProcessEnded(worker); }, seconds(15)));
     },
     128 + SIGKILL,
     {},
     nullptr},
    {"a port spelt with a small c and a leading zero",
     {{3, {}}},
     {},
     {"--port", "com03", "info"},
     nullptr,
     0,
     {"Serial number     100"},
     nullptr},
    {"a port named twice in two spellings",
     {{3, {}}},
     {},
     {"station", "--ports", "COM3,com003", "--recipe", "firmware"},
     nullptr,
     2,
     {"COM3 is named twice"},
     nullptr},
    {"a port that does not exist",
     {{3, {}}},
     {},
     {"--port", "COM7", "info"},
     nullptr,
     3,
     {"COM7 does not exist"},
     nullptr},
    {"a station with a port that does not exist hands out no number",
     {{3, {}}},
     {},
     {"station", "--ports", "COM3,COM7", "--recipe", "identity", "--serial-from", "1",
      "--serial-to", "9"},
     nullptr,
     3,
     {"COM7 does not exist"},
     [](StationFaults& t) { EXPECT_TRUE(testing::StoreSerials(t.Store()).empty()); }},
    {"a looping station waits for a port to appear",
     {},
     {},
     {"--json", "station", "--loop", "--ports", "COM7", "--recipe", "identity", "--serial-from",
      "1", "--serial-to", "9"},
     [](StationFaults& t, CliProcess& station) {
       // COM7 has no device at first. Unlike the case before, the looping station waits instead of
       // failing, and it goes on once a device appears there.
       ASSERT_TRUE(t.WaitForOutput(station, "\"what\":\"port\""));
       t.StartSim(7, {});
       ASSERT_TRUE(t.WaitForOutput(station, "\"verdict\":\"ok\""));
       station.Signal(SIGINT);
     },
     0,
     {"\"event\":\"unit-done\""},
     [](StationFaults& t) {
       const std::vector<store::SerialRecord> serials = testing::StoreSerials(t.Store());
       ASSERT_EQ(serials.size(), 1u);
       // 1 is the value of --serial-from, the first number of the range.
       EXPECT_EQ(serials[0].serial, 1);
       EXPECT_EQ(serials[0].port, "COM7");
       EXPECT_EQ(serials[0].state, store::SerialState::kVerified);
     }},
    {"a port in use by another program is told so",
     {{3, {"--baud-pace"}}},
     {},
     {"--port", "COM3", "upgrade"},
     [](StationFaults& t, CliProcess&) {
       // Runs while the first kr-upgrade holds COM3 mid-upgrade. The second run is synchronous,
       // and its result is kept on the fixture so that after can check it once the first run has
       // finished.
       ASSERT_TRUE(t.sims[3]->WaitForReceived(10000, seconds(30)));
       const testing::CliRun second = testing::RunCli({"--port", "COM3", "info"}, t.work.Path());
       t.secondStatus = second.status;
       t.secondRun = second.out + second.err;
     },
     0,
     {"upgrade: done"},
     [](StationFaults& t) {
       EXPECT_EQ(t.secondStatus, 3);
       EXPECT_NE(t.secondRun.find("COM3 is in use"), std::string::npos) << t.secondRun;
     }},
    {"a used-up serial range has an exit status of its own",
     {{3, {}}, {4, {}}},
     {},
     {"station", "--ports", "COM3,COM4", "--recipe", "identity", "--serial-from", "5",
      "--serial-to", "5"},
     nullptr,
     10,
     {"The serial numbers 5 to 5 are used up", "no serial number left in the range"},
     [](StationFaults& t) {
       // The range 5 to 5 has one number for two devices. One unit gets it and the other is
       // refused, so the two rows differ in their identity result.
       auto rows = t.LogRows();
       ASSERT_EQ(rows.size(), 2u);
       EXPECT_NE(rows[0][kIdentity], rows[1][kIdentity]);
       for (auto& row : rows)
         EXPECT_TRUE(row[kIdentity] == "ok" || row[kIdentity] == "serials-used-up")
             << row[kIdentity];
     }},
    {"the start-up settlement survives a kill right after it",
     {},
     {},
     {"station", "--loop", "--ports", "COM3", "--recipe", "identity", "--serial-from", "10",
      "--serial-to", "19", "--station", "line-1"},
     [](StationFaults& t, CliProcess& station) {
       // The planted number is settled at start-up, before any unit comes. Killing the station
       // right after the message checks that the void was stored and did not depend on a later
       // step.
       EXPECT_TRUE(t.WaitForOutput(station, "on COM9: void, unit gone", seconds(10)));
       station.Signal(SIGKILL);
     },
     128 + SIGKILL,
     {"Serial number 10 of the last run on COM9: void, unit gone"},
     [](StationFaults& t) {
       const std::vector<store::SerialRecord> serials = testing::StoreSerials(t.Store());
       ASSERT_FALSE(serials.empty());
       // serials[0] is the planted number, recorded void with the reason the message named.
       EXPECT_EQ(serials[0].state, store::SerialState::kVoid);
       EXPECT_EQ(serials[0].voidReason, "unit gone");
     },
     [](StationFaults& t) { t.PlantUnsettled(); }},
    {"a looping station settles a number its unit never took before the next unit comes",
     {{3, {}}},
     {{"DefaultSN.Dat", "Country:999;FW:1.4;HW:0.1;Date:20;SN: 555;Dist:;Model:KR-1;"}},
     {"--json", "station", "--loop", "--ports", "COM3", "--recipe", "identity", "--serial-from",
      "10", "--serial-to", "19", "--station", "line-1"},
     [](StationFaults& t, CliProcess& station) {
       // The number was handed out, the refused record never reached the unit; the worker
       // still holds the port, waiting for the unit to go.
       ASSERT_TRUE(t.WaitForOutput(station, "\"event\":\"settled\"", seconds(20)));
       // The output is expected to name DefaultSN.Dat's country, so the identity record is refused
       // and never written. The settled event shows the handed-out number was voided while the
       // worker still waits, and SIGINT then ends the wait.
       station.Signal(SIGINT);
     },
     8,
     {"DefaultSN.Dat: country", "\"reason\":\"not written\""},
     [](StationFaults& t) {
       const std::vector<store::SerialRecord> serials = testing::StoreSerials(t.Store());
       ASSERT_EQ(serials.size(), 1u);
       // One number in the store, and it is void, not verified.
       EXPECT_EQ(serials[0].state, store::SerialState::kVoid);
       EXPECT_EQ(serials[0].voidReason, "not written");
     }},
    {"a stopped station counts the units it stopped",
     {{3, {"--baud-pace"}}},
     {{"GPS.txt", "$GPRMC,1\r\n"}},
     {"station", "--ports", "COM3", "--recipe", "firmware,gps"},
     [](StationFaults& t, CliProcess& station) {
       // SIGINT comes during the firmware upload. The rows after show that firmware still finishes
       // ok, gps is skipped and the unit is marked stopped.
       ASSERT_TRUE(t.sims[3]->WaitForReceived(10000, seconds(30)));
       station.Signal(SIGINT);
     },
     9,
     {"1 unit(s) stopped"},
     [](StationFaults& t) {
       auto rows = t.LogRows();
       ASSERT_EQ(rows.size(), 1u);
       EXPECT_EQ(rows[0][kFirmware], "ok");
       EXPECT_EQ(rows[0][kGps], "skipped");
       EXPECT_EQ(rows[0][kVerdict], "stopped");
     }},
    {"an empty value of DefaultSN.Dat keeps the device's own",
     {{3, {"--country", "7", "--distributor", "Acme"}}},
     {{"DefaultSN.Dat", kDefaults}},
     {"identity", "default"},
     nullptr,
     0,
     {"Country           7\n", "Distributor       Acme\n", "Model             KR-1\n",
      "Serial number     555\n"},
     nullptr},
    {"an empty value of DefaultSN.Dat keeps the device's own at the station",
     {{3, {"--country", "7", "--distributor", "Acme"}}},
     {{"DefaultSN.Dat", kDefaults}},
     {"station", "--ports", "COM3", "--recipe", "identity", "--serial-from", "40", "--serial-to",
      "49"},
     nullptr,
     0,
     {},
     [](StationFaults& t) {
       // Country 7 kept, FW 1.4, HW 0.1, date 20, serial 40, distributor "Acme" kept.
       EXPECT_FALSE(t.sims[3]
                        ->WaitForReport("identity-write 070c01142800000041636d6500", seconds(1))
                        .empty());
     }},
    {"a dump that comes short fails",
     {{3, {"--flash-size", "1000"}}},
     {},
     {"dump", "--out", "flash.bin"},
     nullptr,
     6,
     {"short dump: "},
     nullptr},
    {"the worker's reading thread outlives its channel safely",
     {},
     {},
     {},
     nullptr,
     0,
     {},
     [](StationFaults&) {
       // An in-process check with no CLI run. A pipe's read end is wrapped as the channel's input,
       // and a temporary file serves as its output.
       int pipe[2];
       ASSERT_EQ(::pipe(pipe), 0);
       std::FILE* in = ::fdopen(pipe[0], "r");
       std::FILE* out = std::tmpfile();
       {
         // The channel is destroyed at the end of this block, while its reading thread may still
         // be blocked on the pipe.
         station::WorkerChannel channel(in, out);
         EXPECT_FALSE(channel.StopRequested());
       }
       // The station speaks to a worker whose channel is gone: the thread still reads.
       const std::string stop = "{\"type\":\"stop\",\"v\":1}\n";
       // A stop line is written after the channel is gone; the case passes if the process survives
       // it. Closing the write end then gives the reader end of file.
       EXPECT_EQ(::write(pipe[1], stop.data(), stop.size()), ssize_t(stop.size()));
       ::close(pipe[1]);
       // Gives the reading thread time to take the line and reach end of file before the output
       // file is closed.
       std::this_thread::sleep_for(milliseconds(200));
       std::fclose(out);
     }},
};

// For each case, in order: devices, files, before hook, CLI run with meanwhile, then status and
// output checks, after, a wait until no kr-upgrade process remains, and cleanup.
TEST_F(StationFaults, EachFaultIsMended) {
  for (const Fault& fault : kFaults) {
    SCOPED_TRACE(fault.name);
    for (const auto& [com, args] : fault.sims) StartSim(com, args);
    for (const auto& [name, bytes] : fault.files) work.Write(name, bytes);
    if (fault.before) fault.before(*this);
    if (!fault.args.empty()) {
      CliProcess run;
      // Started in the working folder, so the files written there and the store path are the ones
      // the CLI uses.
      ASSERT_TRUE(run.Start(fault.args, work.Path()));
      if (fault.meanwhile) fault.meanwhile(*this, run);
      // 120 s bounds the whole run, including meanwhile steps that wait up to 60 s.
      const int status = run.Wait(seconds(120));
      const std::string said = run.Out() + run.Err();
      EXPECT_EQ(status, fault.status) << said;
      for (const std::string& text : fault.says)
        EXPECT_NE(said.find(text), std::string::npos) << text << " in:\n" << said;
    }
    if (fault.after) fault.after(*this);
    // Nothing of this case may still hold a port when the next begins.
    EXPECT_TRUE(Until(
        [] {
          const std::vector<long> running = testing::KrUpgradeProcesses();
          // Every listed kr-upgrade process must have ended, whichever case started it.
          return std::all_of(running.begin(), running.end(), testing::ProcessEnded);
        },
        seconds(15)));
    // Destroys every device before the next case starts.
    sims.clear();
    // Only these three files are removed. Others, such as flash.bin from the dump case, stay.
    for (const char* name : {"kr-station.db", "DefaultSN.Dat", "GPS.txt"})
      std::remove((work.Path() + "/" + name).c_str());
  }
}

// A unit brought back to the station: with its verified number it keeps it, or with
// --rework new gets a fresh one; each attempt is recorded as rework.
TEST_F(StationFaults, AUnitBroughtBackKeepsItsNumberOrGetsAFreshOne) {
  // One device serves all four rounds, so the unit carries whatever the previous round wrote to
  // it.
  StartSim(3, {});
  struct Round {
    const char* name;
    std::vector<std::string> extra;
    int64_t written;     // the number the unit is given
    const char* rework;  // its unit row's mark
    size_t handedOut;    // numbers the store has handed out by then
  };
  // The rounds depend on their order. Round two relies on 1000 already being on the unit, and
  // round four on the 1001 that round three wrote. handedOut grows only when a fresh number is
  // taken: 1, 1, 2, 2.
  const Round rounds[] = {
      {"a new unit", {}, 1000, "0", 1},
      {"the unit again: it keeps its number", {}, 1000, "1", 1},
      {"the unit again with --rework new", {"--rework", "new"}, 1001, "1", 2},
      {"and again, keeping the fresh one", {"--rework", "keep"}, 1001, "1", 2},
  };
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.name);
    std::vector<std::string> args = {"station",  "--ports",     "COM3",
                                     "--recipe", "identity",    "--serial-from",
                                     "1000",     "--serial-to", "1999"};
    args.insert(args.end(), round.extra.begin(), round.extra.end());
    // Each round is a separate run against the same store, so its rows and serials accumulate.
    const testing::CliRun run = testing::RunCli(args, work.Path(), seconds(60));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const auto rows = LogRows();
    ASSERT_FALSE(rows.empty());
    // The newest row belongs to this round's unit.
    auto last = rows.back();
    EXPECT_EQ(last["serial"], std::to_string(round.written));
    EXPECT_EQ(last["rework"], round.rework);
    EXPECT_EQ(last[kVerdict], "ok");
    const std::vector<store::SerialRecord> serials = testing::StoreSerials(Store());
    ASSERT_EQ(serials.size(), round.handedOut);
    // A number handed out is verified: the one the unit left is not void, it was on a unit.
    for (const store::SerialRecord& serial : serials)
      EXPECT_EQ(serial.state, store::SerialState::kVerified) << serial.serial;
  }
  auto opened = store::OpenStore(Store());
  ASSERT_TRUE(opened.ok()) << opened.message;
  // After the four rounds, the store's own invariant check must report no findings.
  const auto findings = opened.value->CheckInvariants(true);
  ASSERT_TRUE(findings.ok()) << findings.message;
  // front() is streamed only when the expectation fails, that is, when findings is not empty.
  EXPECT_TRUE(findings.value.empty()) << findings.value.front();
}

}  // namespace
}  // namespace kr
