// kr-upgrade against kr-sim: every command's main path and its errors (exit status and what
// it says), the JSON events, and the production station with its store.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_process.h"
#include "payload/voice_payload.h"
#include "pty_line.h"
#include "sim_process.h"
#include "station_store_view.h"
#include "work_folder.h"

namespace kr {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::CliProcess;
using testing::Lines;
using testing::RunCli;
using testing::SimLaunch;
using testing::SimProcess;

class Cli : public ::testing::Test {
 protected:
  // kr-sim on COM `com` with these options, and no banner hidden: the command scans.
  SimProcess& StartSim(int com, const std::vector<std::string>& args) {
    sims.push_back(std::make_unique<SimProcess>());
    SimLaunch launch;
    launch.args = args;
    launch.link = coms.PathOf(com);
    EXPECT_TRUE(sims.back()->Start(launch));
    return *sims.back();
  }
  void WriteVoiceFiles(const std::string& folder) {
    std::filesystem::create_directories(work.Path() + "/" + folder);
    for (const char* name : VoiceFileTable) work.Write(folder + "/" + name, std::string(100, 'v'));
  }

  testing::ComFolder coms;
  testing::WorkFolder work;
  std::vector<std::unique_ptr<SimProcess>> sims;
};

TEST_F(Cli, EveryCommandEndsWithItsExitStatusAndSaysWhy) {
  const std::vector<std::string> kNoDevice = {"-"};
  struct Case {
    const char* name;
    std::vector<std::string> sim;  // {"-"}: no device at all
    std::vector<std::string> args;
    std::map<std::string, std::string> files;
    int status;
    const char* says;
  };
  const std::string defaults = "Country:0;FW:1.4;HW:0.1;Date:20;SN: 555;Dist:Line;Model:KR-1;";
  const Case kCases[] = {
      {"scan", {}, {"scan"}, {}, 0, "COM3\n"},
      {"scan without a device", kNoDevice, {"scan"}, {}, 3, "no port shows the device's banner"},
      {"info", {}, {"info"}, {}, 0, "Serial number     100"},
      {"info on the named port", {}, {"--port", "COM3", "info"}, {}, 0, "FW version        1.4"},
      {"info on a port that does not exist",
       {},
       {"--port", "com7", "info"},
       {},
       3,
       "COM7 does not exist"},
      {"a port that is no port", {}, {"--port", "LPT1", "info"}, {}, 2, "a port is COM0"},
      {"no update mode",
       {"--answer", "none"},
       {"info"},
       {},
       4,
       "the device did not enter update mode"},
      {"no identity record", {"--no-record"}, {"info"}, {}, 5, "no valid identity record"},
      {"upgrade", {}, {"upgrade"}, {}, 0, "upgrade: done"},
      {"upgrade refused by checksum",
       {"--checksum", "error"},
       {"upgrade"},
       {},
       5,
       "the device refused the upload's checksum"},
      {"upgrade for another family",
       {"--hw", "0.2"},
       {"upgrade"},
       {},
       5,
       "the carried firmware is for device family 2 (RT-450/460)"},
      {"upgrade unplugged midway",
       {"--hangup-after", "20000"},
       {"upgrade"},
       {},
       6,
       "the connection to the device was lost"},
      {"voice without files", {}, {"voice"}, {}, 7, " is missing or cannot be read whole"},
      {"gps", {}, {"gps"}, {{"GPS.txt", "$GPRMC,1\r\n"}}, 0, "the GPS sample data is uploaded"},
      {"gps from a missing file",
       {},
       {"gps", "--file", "none.txt"},
       {},
       7,
       "none.txt is missing or cannot be read whole"},
      {"dump", {}, {"dump", "--out", "flash.bin"}, {}, 0, "flash written to flash.bin"},
      {"dump into no folder",
       {},
       {"dump", "--out", "no/such/x.bin"},
       {},
       7,
       "no/such/x.bin cannot be created"},
      {"identity write",
       {},
       {"identity", "write", "--serial", "4242", "--model", "Line 7"},
       {},
       0,
       "Serial number     4242"},
      {"identity write with a refused field",
       {},
       {"identity", "write", "--country", "256"},
       {},
       2,
       "country: a number from 0 to 255"},
      {"identity default",
       {},
       {"identity", "default"},
       {{"DefaultSN.Dat", defaults}},
       0,
       "Serial number     555"},
      {"identity default without its file",
       {},
       {"identity", "default"},
       {},
       7,
       "cannot read DefaultSN.Dat"},
      {"identity next", {}, {"identity", "next"}, {}, 0, "Serial number     101"},
      {"button test with a button missing",
       {"--buttons", "2"},
       {"test", "buttons"},
       {},
       8,
       "buttons 1 and 3 did not report"},
      {"AD test", {}, {"test", "ad"}, {}, 0, "test ad: done"},
      {"vibration test failing",
       {"--vibration", "error"},
       {"test", "vibration"},
       {},
       8,
       "the vibration test reported a failure"},
      {"automatic run", {}, {"test", "auto", "--with", "led,ad"}, {}, 0, "test auto: done"},
      {"automatic run on other firmware",
       {"--fw", "1.5"},
       {"test", "auto", "--with", "led"},
       {},
       5,
       "the automatic run needs firmware 1.4"},
      {"automatic run with a test it has not",
       kNoDevice,
       {"test", "auto", "--with", "wave-all"},
       {},
       2,
       "not part of the automatic run"},
      {"unknown command", kNoDevice, {"frobnicate"}, {}, 2, "Run with --help"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const auto& [name, bytes] : c.files) work.Write(name, bytes);
    if (c.sim != kNoDevice) StartSim(3, c.sim);
    const testing::CliRun run = RunCli(c.args, work.Path());
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find(c.says), std::string::npos) << run.out << run.err;
    for (const auto& file : c.files) std::remove((work.Path() + "/" + file.first).c_str());
    sims.clear();
  }
}

TEST_F(Cli, VoiceFilesComeFromTheNamedFolder) {
  WriteVoiceFiles("voice");
  SimProcess& sim = StartSim(3, {});
  const testing::CliRun run = RunCli({"voice", "--dir", "voice"}, work.Path());
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("the voice prompts are uploaded"), std::string::npos);
  EXPECT_FALSE(sim.WaitForReport("upload kind=1 size=4600 ", seconds(5)).empty());
}

TEST_F(Cli, JsonGivesOneObjectPerEventEndingWithTheResult) {
  StartSim(3, {});
  const testing::CliRun run = RunCli({"--json", "upgrade"}, work.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<nlohmann::json> events;
  for (const std::string& line : Lines(run.out)) {
    events.push_back(nlohmann::json::parse(line));  // every line a whole object
    ASSERT_TRUE(events.back().contains("event")) << line;
  }
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back()["event"], "result");
  EXPECT_EQ(events.back()["exit"], 0);

  int64_t lastBytes = 0;
  bool sawProgramming = false;
  for (const nlohmann::json& event : events) {
    if (event["event"] == "progress") {
      EXPECT_EQ(event["total"], 65536);
      EXPECT_GE(event["bytes"].get<int64_t>(), lastBytes);
      lastBytes = event["bytes"];
    }
    if (event["event"] == "status" && event["what"] == "programming") sawProgramming = true;
  }
  EXPECT_EQ(lastBytes, 65536);
  EXPECT_TRUE(sawProgramming);

  // The identity: numbers as numbers, versions as text.
  const testing::CliRun info = RunCli({"--json", "info"}, work.Path());
  ASSERT_EQ(info.status, 0) << info.err;
  const auto identity = nlohmann::json::parse(Lines(info.out).at(Lines(info.out).size() - 2));
  EXPECT_EQ(identity["event"], "identity");
  EXPECT_EQ(identity["serial"], 100);
  EXPECT_EQ(identity["country"], 0);
  EXPECT_EQ(identity["date"], 20);
  EXPECT_EQ(identity["fw"], "2.2");  // the carried demo image's, since the upgrade
  EXPECT_EQ(identity["hw"], "0.1");
  EXPECT_EQ(identity["model"], "HX-RT400 Ver001");
  EXPECT_EQ(identity["db"], "DB20261101");

  // A failure: the result carries the exit status and the reason.
  const testing::CliRun missing = RunCli({"--json", "--port", "COM9", "info"}, work.Path());
  EXPECT_EQ(missing.status, 3);
  const auto result = nlohmann::json::parse(Lines(missing.out).back());
  EXPECT_EQ(result["exit"], 3);
  EXPECT_EQ(result["reason"], "COM9 does not exist");
}

TEST_F(Cli, TheStationRunsFourDevicesAtOnceAndOneFailureStopsNoOther) {
  StartSim(3, {});
  SimProcess& refusing = StartSim(4, {"--checksum", "error"});
  StartSim(5, {});
  StartSim(6, {"--hangup-after", "30000"});
  const testing::CliRun run =
      RunCli({"station", "--ports", "COM3,COM4,COM5,COM6", "--recipe", "identity,firmware",
              "--serial-from", "7000", "--serial-to", "7999"},
             work.Path(), seconds(120));
  EXPECT_EQ(run.status, 8) << run.out << run.err;  // some units failed

  // The store: one unit row per unit, the failures where they happened.
  const std::string store = work.Path() + "/kr-station.db";
  const std::vector<testing::UnitRow> units = testing::StoreUnitRows(store);
  ASSERT_EQ(units.size(), 4u);
  std::map<std::string, testing::UnitRow> rows;
  for (const testing::UnitRow& unit : units) rows[unit.at("port")] = unit;
  std::set<std::string> serials;
  for (const auto& [port, fields] : rows) {
    serials.insert(fields.at("serial"));
    EXPECT_EQ(fields.at("fw_before"), "1.4") << port;
    EXPECT_EQ(fields.at("identity"), "ok") << port;  // every unit got its number
  }
  EXPECT_EQ(serials, (std::set<std::string>{"7000", "7001", "7002", "7003"}));
  EXPECT_EQ(rows["COM3"]["firmware"], "ok");
  EXPECT_EQ(rows["COM3"]["verdict"], "ok");
  EXPECT_EQ(rows["COM5"]["firmware"], "ok");
  EXPECT_EQ(rows["COM4"]["firmware"], "device-refused");
  EXPECT_EQ(rows["COM4"]["verdict"], "failed");
  EXPECT_EQ(rows["COM6"]["firmware"], "connection-lost");
  EXPECT_EQ(rows["COM6"]["verdict"], "failed");
  EXPECT_FALSE(refusing.WaitForReport("upload kind=3", seconds(1)).empty());

  // Each number handed out once and verified by the unit's read-back.
  const std::vector<store::SerialRecord> numbers = testing::StoreSerials(store);
  ASSERT_EQ(numbers.size(), 4u);
  for (const store::SerialRecord& number : numbers)
    EXPECT_EQ(number.state, store::SerialState::kVerified) << number.serial;
}

TEST_F(Cli, AKilledStationNeverHandsOutANumberAgain) {
  SimProcess& first = StartSim(3, {"--baud-pace"});
  SimProcess& second = StartSim(4, {"--baud-pace"});
  const std::string store = work.Path() + "/kr-station.db";
  CliProcess station;
  ASSERT_TRUE(station.Start({"station", "--ports", "COM3,COM4", "--recipe", "identity,firmware",
                             "--serial-from", "10", "--serial-to", "19", "--station", "line-1"},
                            work.Path()));
  // Killed once both units hold their numbers, in the middle of their firmware uploads.
  const auto until = std::chrono::steady_clock::now() + seconds(30);
  while (!(first.ReceivedBytes().size() > 20000 && second.ReceivedBytes().size() > 20000) &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(milliseconds(20));
  station.Signal(SIGKILL);
  EXPECT_EQ(station.Wait(seconds(5)), 128 + SIGKILL);
  // Its workers finish the upload under way rather than leave a unit half-written.
  EXPECT_FALSE(first.WaitForReport("upload kind=3 size=65536", seconds(30)).empty());
  EXPECT_FALSE(second.WaitForReport("upload kind=3 size=65536", seconds(30)).empty());
  EXPECT_FALSE(first.WaitForReport("exit", seconds(15)).empty());
  EXPECT_FALSE(second.WaitForReport("exit", seconds(15)).empty());
  std::this_thread::sleep_for(milliseconds(300));  // the workers let go of the ports

  // A number handed out just before a kill, on a port whose unit has gone since.
  {
    auto opened = store::OpenStore(store);
    ASSERT_TRUE(opened.ok()) << opened.message;
    EXPECT_EQ(opened.value->Allocate("default", "line-1", "COM9", "lost").value, 12);
  }
  // With fresh numbers for the units brought back: none of the killed run's comes again.
  const testing::CliRun rerun =
      RunCli({"station", "--ports", "COM3,COM4", "--recipe", "identity", "--serial-from", "10",
              "--serial-to", "19", "--station", "line-1", "--rework", "new"},
             work.Path(), seconds(60));
  EXPECT_EQ(rerun.status, 0) << rerun.out << rerun.err;
  // The units of the killed run hold their numbers: verified; 12 is void and never reused.
  EXPECT_NE(rerun.out.find("on COM9: void, unit gone"), std::string::npos) << rerun.out;
  std::map<int64_t, std::string> states;
  for (const store::SerialRecord& number : testing::StoreSerials(store))
    states[number.serial] = store::SerialStateName(number.state);
  EXPECT_EQ(
      states,
      (std::map<int64_t, std::string>{
          {10, "verified"}, {11, "verified"}, {12, "void"}, {13, "verified"}, {14, "verified"}}));
}

TEST_F(Cli, StoppingTheStationLetsTheUploadFinishAndStartsNoNewStep) {
  StartSim(3, {"--baud-pace"});
  CliProcess station;
  ASSERT_TRUE(
      station.Start({"station", "--ports", "COM3", "--recipe", "firmware,gps"}, work.Path()));
  work.Write("GPS.txt", "abc");
  std::this_thread::sleep_for(seconds(3));  // well into the firmware upload
  station.Signal(SIGINT);
  EXPECT_EQ(station.Wait(seconds(30)), 9) << station.Out() << station.Err();
  const std::vector<testing::UnitRow> units =
      testing::StoreUnitRows(work.Path() + "/kr-station.db");
  ASSERT_EQ(units.size(), 1u);
  EXPECT_EQ(units[0].at("firmware"), "ok");  // the upload under way finished
  EXPECT_EQ(units[0].at("gps"), "skipped");  // no new step
  EXPECT_EQ(units[0].at("verdict"), "stopped");
}

// The files of a station before the store: 100 confirmed, 101 issued only.
constexpr char kOldJournal[] =
    "issued 100 COM3 2024-05-01T10:00:00Z\n"
    "issued 101 COM4 2024-05-01T10:00:05Z\n"
    "confirmed 100 COM3 2024-05-01T10:00:09Z\n";
constexpr char kOldLog[] =
    "time,port,serial,fw_before,fw_after,identity,identity_seconds,voice,voice_seconds,gps,"
    "gps_seconds,firmware,firmware_seconds,verdict\n"
    "2024-05-01T10:01:00Z,COM3,100,1.0,2.2,ok,1.5,,,,,ok,48.0,ok\n"
    "2024-05-01T10:01:30Z,COM4,101,1.0,1.0,device-refused,2.0,,,,,skipped,0,failed\n";

TEST_F(Cli, TheStoreCommandsImportAndReport) {
  work.Write("kr-serials.journal", kOldJournal);
  work.Write("kr-production.csv", kOldLog);
  work.Write("broken.csv", std::string(kOldLog) + "2024-05-01T10:02:00Z,COM5,not a row\n");
  const std::string url = "postgresql://station:sekrit@127.0.0.1:1/kr";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> says;  // in standard output and error together
  };
  const Case cases[] = {
      // A line the import cannot read is named, and nothing at all comes in.
      {{"store", "import", "--journal", "kr-serials.journal", "--log", "broken.csv", "--station",
        "old", "--serial-from", "100", "--serial-to", "199"},
       7,
       {"nothing imported", "broken.csv", "line 4"}},
      {{"report", "units"}, 0, {"id "}},
      {{"store", "import", "--journal", "kr-serials.journal", "--log", "kr-production.csv",
        "--station", "old", "--serial-from", "100", "--serial-to", "199"},
       0,
       {"1 verified and 1 void serial number(s), 2 unit(s)"}},
      {{"report", "units", "--csv"},
       0,
       {"id,ended,station,port,serial,fw_before,fw_after,verdict,reason,rework,steps\n",
        ",2024-05-01T10:01:00Z,old,COM3,100,1.0,2.2,ok,,0,identity=ok firmware=ok\n"}},
      {{"report", "units", "--verdict", "failed", "--from", "2024-05-01", "--to", "2024-05-02"},
       0,
       {"COM4", "identity=device-refused"}},
      {{"--json", "report", "units", "--station", "nobody"}, 0, {}},
      {{"report", "units", "--from", "May 1st"}, 2, {"not a UTC time"}},
      {{"report", "serial", "101"}, 0, {"Serial number 101 of series default: void"}},
      {{"--json", "report", "serial", "100"},
       0,
       {"\"state\":\"verified\"", "\"verified\":\"2024-05-01T10:00:09Z\""}},
      {{"report", "serial", "7"}, 7, {"serial number 7 was never handed out"}},
      {{"report", "yield", "--csv"},
       0,
       {"step,identity,2,1,0.5000\n", "day,2024-05-01,2,1,0.5000\n"}},
      // The password of a database URL never shows.
      {{"report", "units", "--db", url}, 7, {"postgresql://station:***@127.0.0.1:1/kr"}},
      {{"station", "--ports", "COM3", "--recipe", "firmware", "--log", "kr-production.csv"},
       2,
       {"kr-upgrade store import --journal F --log F"}},
  };
  for (const Case& run : cases) {
    std::string line;
    for (const std::string& arg : run.args) line += arg + " ";
    SCOPED_TRACE(line);
    const testing::CliRun done = RunCli(run.args, work.Path());
    const std::string said = done.out + done.err;
    EXPECT_EQ(done.status, run.status) << said;
    for (const std::string& text : run.says)
      EXPECT_NE(said.find(text), std::string::npos) << text << " in:\n" << said;
    EXPECT_EQ(said.find("sekrit"), std::string::npos) << said;
  }
  // The broken import left nothing: only the good one's two units are there.
  EXPECT_EQ(testing::StoreUnitRows(work.Path() + "/kr-station.db").size(), 2u);
}

}  // namespace
}  // namespace kr
