#include "cli/command_line.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/os.h"
#include "cli/port_argument.h"
#include "cli/station/station.h"
#include "cli/station/worker.h"
#include "kr_version.h"
#include "payload/firmware_image.h"
#include "protocol/packed_version.h"

namespace kr::cli {
namespace {

constexpr char kDefaultJournal[] = "kr-serials.journal";
constexpr char kDefaultLog[] = "kr-production.csv";

std::string VersionText() {
  return std::string("kr-upgrade ") + KR_VERSION_TEXT + ", carrying firmware V" +
         FormatVersionText(FirmwareImage[kImageVersionOffset]) + " for device family " +
         std::to_string(imageFamily);
}

std::string Absolute(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ignored;
  return std::filesystem::absolute(path, ignored).string();
}

// The options of every command, and those of the commands that take more.
struct Arguments {
  bool json = false;
  std::string port;
  std::string folder;
  std::string file = "GPS.txt";
  std::string out = "Dump.bin";
  IdentityValues identity;
  std::vector<std::string> with;
  std::vector<std::string> ports;
  std::vector<std::string> recipe;
  uint32_t serialFrom = 0, serialTo = 0;
  bool loop = false;
  std::string journal = kDefaultJournal;
  std::string log = kDefaultLog;
};

void AddIdentityOption(CLI::App* command, const char* name, std::optional<std::string>& value,
                       const char* help) {
  command->add_option_function<std::string>(
      name, [&value](const std::string& text) { value = text; }, help);
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
  // What the dialog does as it starts: the carried image made plain, and entering update
  // mode announcing its version.
  UnscrambleImage();
  InstallUpdateModeNotice();

  Arguments args;
  CLI::App app{
      "kr-upgrade: the KR Firmware Upgrade Utility's functions on the command line, "
      "and a production station for many devices at once.",
      "kr-upgrade"};
  app.set_version_flag("--version", VersionText());
  app.add_flag("--json", args.json, "one JSON object per event on standard output");
  app.add_option("--port", args.port,
                 "COMn, or on Linux a device path such as /dev/ttyUSB0; without it the ports "
                 "are scanned for the device's banner");
  app.require_subcommand(1);
  app.fallthrough();
  app.footer(
      "Exit status: 0 done; 2 usage error or refused field; 3 no device; 4 update mode "
      "refused; 5 device refused (checksum error, family, no identity); 6 connection lost; "
      "7 file error; 8 test or unit failed; 9 station stopped before all units were done.");

  CLI::App* scan = app.add_subcommand("scan", "list the ports that show the device's banner");
  CLI::App* info = app.add_subcommand("info", "connect and print the device's identity");
  CLI::App* upgrade = app.add_subcommand("upgrade", "upgrade the device with the carried firmware");
  CLI::App* voice = app.add_subcommand("voice", "upload the 46 voice prompt files");
  voice->add_option("--dir", args.folder, "folder of the .wav files (default: the working one)");
  CLI::App* gps = app.add_subcommand("gps", "upload the GPS sample data");
  gps->add_option("--file", args.file, "the GPS sample file")->capture_default_str();
  CLI::App* dump = app.add_subcommand("dump", "copy the device's whole flash into a file");
  dump->add_option("--out", args.out, "the file to write")->capture_default_str();

  CLI::App* identity = app.add_subcommand("identity", "write the device's identity record");
  identity->require_subcommand(1);
  CLI::App* write = identity->add_subcommand(
      "write", "write the given fields; fields left out keep what the device holds");
  AddIdentityOption(write, "--country", args.identity.country, "country code, 0-254");
  AddIdentityOption(write, "--fw", args.identity.fw, "FW version, such as 1.4");
  AddIdentityOption(write, "--hw", args.identity.hw, "HW version, such as 0.1");
  AddIdentityOption(write, "--date", args.identity.date, "date code, 0-254");
  AddIdentityOption(write, "--serial", args.identity.serial, "serial number");
  AddIdentityOption(write, "--distributor", args.identity.distributor,
                    "distributor name, up to 32 characters");
  AddIdentityOption(write, "--model", args.identity.model, "model name, up to 32 characters");
  CLI::App* identityDefault =
      identity->add_subcommand("default", "write the values of DefaultSN.Dat");
  CLI::App* identityNext =
      identity->add_subcommand("next", "write the device's serial number plus one");

  CLI::App* test = app.add_subcommand("test", "run a device self-test");
  test->require_subcommand(1);
  std::vector<std::pair<CLI::App*, std::string>> tests;
  for (const std::string& name : kTestNames)
    tests.push_back({test->add_subcommand(name, "the " + name + " self-test"), name});
  CLI::App* autoTest = test->add_subcommand("auto", "the automatic test run (needs FW 1.4)");
  autoTest->add_option("--with", args.with, "led,wave-one,gps,ad,vibration,buttons")
      ->delimiter(',')
      ->required();

  CLI::App* station = app.add_subcommand(
      "station", "run a recipe on several ports at once, one worker process per port");
  station->add_option("--ports", args.ports, "COM3,COM4,...")->delimiter(',')->required();
  station->add_option("--recipe", args.recipe, "identity,voice,gps,firmware")
      ->delimiter(',')
      ->required();
  station->add_option("--serial-from", args.serialFrom, "first serial number to hand out");
  station->add_option("--serial-to", args.serialTo, "last serial number to hand out");
  station->add_flag("--loop", args.loop,
                    "on each port, wait for a unit, run the recipe, wait for it to go, again");
  station->add_option("--journal", args.journal, "serial-number journal")->capture_default_str();
  station->add_option("--log", args.log, "production log (CSV)")->capture_default_str();
  station->add_option("--dir", args.folder, "folder of the voice files");
  station->add_option("--file", args.file, "the GPS sample file")->capture_default_str();

  // One port's worker, started by the station; not for people.
  CLI::App* worker = app.add_subcommand("worker", "");
  worker->group("");
  worker->add_option("--recipe", args.recipe)->delimiter(',')->required();
  worker->add_flag("--loop", args.loop);
  worker->add_option("--dir", args.folder);
  worker->add_option("--file", args.file);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? kExitOk : kExitUsage;
  }

  Reporter reporter(args.json ? OutputFormat::kJson : OutputFormat::kText, stdout, stderr,
                    IsTerminal(stdout));
  auto usage = [&](const std::string& why) {
    std::fprintf(stderr, "kr-upgrade: %s\n", why.c_str());
    return int(kExitUsage);
  };
  PortChoice port;
  std::string error;
  if (!ParsePortArgument(args.port, port, error)) return usage(error);

  if (scan->parsed()) return RunScan(reporter);
  if (info->parsed()) return RunInfo(reporter, port);
  if (upgrade->parsed()) return RunUpgrade(reporter, port);
  if (voice->parsed()) return RunVoice(reporter, port, args.folder);
  if (gps->parsed()) return RunGps(reporter, port, args.file);
  if (dump->parsed()) return RunDump(reporter, port, args.out);
  if (write->parsed()) return RunIdentityWrite(reporter, port, args.identity);
  if (identityDefault->parsed()) return RunIdentityDefault(reporter, port);
  if (identityNext->parsed()) return RunIdentityNext(reporter, port);
  for (const auto& [command, name] : tests)
    if (command->parsed()) return RunTest(reporter, port, name);
  if (autoTest->parsed()) return RunAutoTest(reporter, port, args.with);

  std::vector<Step> recipe;
  if ((station->parsed() || worker->parsed()) && !ParseRecipe(args.recipe, recipe, error))
    return usage(error);
  if (station->parsed()) {
    StationOptions options;
    for (const std::string& name : args.ports) {
      PortChoice check;
      // Each worker reaches its own port; here the names are only checked.
      if (!ParsePortArgument(name, check, error, true)) return usage(error);
      if (std::find(options.ports.begin(), options.ports.end(), name) != options.ports.end())
        return usage(name + " is named twice");
      options.ports.push_back(name);
    }
    options.recipe = recipe;
    if (station->count("--serial-from")) options.serialFrom = args.serialFrom;
    if (station->count("--serial-to")) options.serialTo = args.serialTo;
    options.loop = args.loop;
    options.journalPath = args.journal;
    options.logPath = args.log;
    options.voiceFolder = Absolute(args.folder);
    options.gpsFile = Absolute(args.file);
    return RunStation(options, SelfPath(argv[0]), reporter);
  }
  if (worker->parsed()) {
    if (port.scan) return usage("a worker needs --port");
    WorkerOptions options;
    options.port = port;
    options.recipe = recipe;
    options.loop = args.loop;
    options.voiceFolder = Absolute(args.folder);
    options.gpsFile = Absolute(args.file);
    return RunWorker(options);
  }
  return usage("no command");
}

}  // namespace kr::cli
