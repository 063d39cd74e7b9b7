/*
 * Parses the kr-upgrade command line with CLI11 and runs exactly one command. RunCommandLine first
 * unpacks the carried firmware image. It then declares every subcommand, binding their options
 * into an Arguments value and into separate dashboard and store argument sets, and parses. After
 * parsing it checks the subcommands in a fixed order: dashboard, station, the store's report and
 * import commands, the hidden worker, and finally the single-device commands, which share one
 * Reporter and CommandContext. Parse and argument errors end with the usage exit status; otherwise
 * the chosen runner's return value is the exit code.
 */
#include "cli/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/dashboard_command.h"
#include "cli/store_commands.h"
#include "console/exit_status.h"
#include "console/os.h"
#include "console/test_names.h"
#include "factory/auto_test.h"
#include "kr_version.h"
#include "protocol/packed_version.h"
#include "station/station.h"
#include "station/this_process.h"
#include "station/worker_main.h"
#include "store/store.h"

namespace kr::cli {
namespace {

using console::ExitStatus;

// The text is built once, when --version is declared, which is after UnpackCarriedImage has run.
std::string VersionText() {
  return std::string("kr-upgrade ") + KR_VERSION_TEXT + ", carrying firmware V" +
         FormatVersionText(ops::CarriedFirmwareVersion()) + " for device family " +
         std::to_string(ops::CarriedImageFamily());
}

std::string Absolute(const std::string& path) {
  // An empty folder means the working folder; keeping it empty keeps that meaning instead of
  // turning it into a path.
  if (path.empty()) return path;
  // With the error_code overload, a failure leaves the error in ignored and returns an empty path,
  // so a bad path becomes an empty string rather than an exception.
  std::error_code ignored;
  return std::filesystem::absolute(path, ignored).string();
}

// What each kind of record field takes, for --help.
std::string FieldHelp(const RecordFieldInfo& info) {
  switch (info.kind) {
    case FieldKind::kByte:
      return std::string(info.name) + ", 0-255";
    case FieldKind::kVersion:
      return std::string(info.name) + ", such as 1.4";
    case FieldKind::kNumber:
      return std::string(info.name) + ", 0-4294967295";
    case FieldKind::kName:
      return std::string(info.name) + ", up to 32 characters";
  }
  // Reached only for a kind outside the four cases; the bare field name is used as the help text.
  return info.name;
}

// The options of every command, and those of the commands that take more.
struct Arguments {
  bool json = false;
  std::string port;
  // Empty unless --timeout is given; its value then replaces every operation's own limit.
  std::optional<int> timeout;
  std::string folder;
  std::string file = "GPS.txt";
  std::string out = "Dump.bin";
  // One optional slot per record field, indexed by RecordField; a slot left empty keeps what the
  // device holds.
  console::RecordValues identity;
  std::vector<std::string> with;
  std::vector<std::string> ports;
  std::vector<std::string> recipe;
  // These are copied into the station options only when the option was given, which is checked
  // with count(), so 0 is never taken as a bound.
  uint32_t serialFrom = 0, serialTo = 0;
  bool loop = false;
  bool awaitDeparture = false;
  std::string db;
  std::string stationName;
  std::string series = "default";
  // The option's check allows only keep or new; the value is compared with "new" to set reworkNew.
  std::string rework = "keep";
  // Accepted only so that their use can be refused with a pointer to store import.
  std::string journal;
  std::string log;
};

// The store the station uses: --db, else $KR_DB, else the file in the working folder.
std::string StoreLocation(const std::string& given) {
  if (!given.empty()) return given;
  const char* fromEnvironment = std::getenv("KR_DB");
  // An empty KR_DB counts as unset. For example, with no --db and KR_DB empty or absent, the
  // result is store::kDefaultStoreFile.
  if (fromEnvironment && *fromEnvironment) return fromEnvironment;
  return store::kDefaultStoreFile;
}

// Prints the reason on stderr and returns the usage exit status.
int Usage(const std::string& why) {
  std::fprintf(stderr, "kr-upgrade: %s\n", why.c_str());
  return console::Code(ExitStatus::kUsage);
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
  // What the dialog does as it starts: the carried image made plain.
  ops::UnpackCarriedImage();

  // args, dashboardArgs and stored must outlive app.parse, because CLI11 writes the options into
  // them through the references given here.
  Arguments args;
  CLI::App app{
      "kr-upgrade: the KR Firmware Upgrade Utility's functions on the command line, "
      "and a production station for many devices at once.",
      "kr-upgrade"};
  app.set_version_flag("--version", VersionText());
  app.add_flag("--json", args.json, "one JSON object per event on standard output");
  app.add_option("--port", args.port,
                 "COMn (any case, leading zeros allowed), or on Linux a device path such as "
                 "/dev/ttyUSB0; without it the ports are scanned for the device's banner");
  // PositiveNumber rejects zero and negative values at parse time.
  app.add_option("--timeout", args.timeout,
                 "seconds every operation may take, instead of its own limit")
      ->check(CLI::PositiveNumber);
  // Exactly one top-level subcommand is required; giving none or two fails parsing.
  app.require_subcommand(1);
  // Fallthrough lets top-level options such as --json, --port and --timeout also appear after the
  // subcommand name.
  app.fallthrough();
  app.footer(
      "Exit status: 0 done; 2 usage error or refused field; 3 no device, port missing or in "
      "use; 4 update mode refused; 5 device refused (checksum error, family, no identity); "
      "6 connection lost, no answer within the time limit, or short dump; 7 file error; "
      "8 test or unit failed; 9 station stopped before all units were done; 10 the station's "
      "serial numbers are used up.");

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
  for (const RecordFieldInfo& info : kRecordFields) {
    std::optional<std::string>& value = args.identity[size_t(info.field)];
    // Each option writes only into its own field's slot. The callback runs only when the option
    // appears, so fields that are not given stay empty.
    write->add_option_function<std::string>(
        info.option, [&value](const std::string& text) { value = text; }, FieldHelp(info));
  }
  CLI::App* identityDefault = identity->add_subcommand(
      "default", "write the values of DefaultSN.Dat; an empty value keeps the device's");
  CLI::App* identityNext =
      identity->add_subcommand("next", "write the device's serial number plus one");

  CLI::App* test = app.add_subcommand("test", "run a device self-test");
  test->require_subcommand(1);
  // Each entry pairs a subcommand with its test kind, so the dispatch below can map whichever
  // subcommand was parsed back to its kind.
  std::vector<std::pair<CLI::App*, FactoryTest>> tests;
  for (FactoryTest kind : console::kAllTests) {
    const std::string name = console::TestName(kind);
    tests.push_back({test->add_subcommand(name, "the " + name + " test"), kind});
  }
  CLI::App* autoTest = test->add_subcommand(
      "auto", std::string("the automatic test run (needs FW ") + kRequiredFirmware + ")");
  // The value is split on commas and may be repeated; each name is checked against TestNamed only
  // after parsing.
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
  station->add_option("--db", args.db,
                      "the store: a SQLite file (default kr-station.db, or $KR_DB) or "
                      "postgresql://user@host/db (not in the Windows build, which stores "
                      "locally only)");
  station->add_option("--station", args.stationName,
                      "this station's name in the store (default: the host name)");
  station->add_option("--series", args.series, "the serial-number series")->capture_default_str();
  station
      ->add_option("--rework", args.rework,
                   "keep: a unit already holding a verified number keeps it; new: a fresh one")
      ->check(CLI::IsMember({"keep", "new"}))
      ->capture_default_str();
  // The journal and the CSV log are gone: their files go into the store once.
  station->add_option("--journal", args.journal)->group("");
  station->add_option("--log", args.log)->group("");
  station->add_option("--dir", args.folder, "folder of the voice files");
  station->add_option("--file", args.file, "the GPS sample file")->capture_default_str();

  DashboardArguments dashboardArgs;
  CLI::App* dashboard = AddDashboardCommand(app, dashboardArgs);
  // The store: reports, and the files of a journal-and-CSV station brought into it.
  StoreArguments stored;
  const std::string dbHelp =
      "the store (default kr-station.db, or $KR_DB): a SQLite file or a postgresql:// URL";
  CLI::App* report = app.add_subcommand("report", "what the production store holds");
  report->require_subcommand(1);
  CLI::App* reportUnits =
      report->add_subcommand("units", "the units, newest first, as a table, --csv or --json");
  reportUnits->add_option("--from", stored.from,
                          "units ended at or after (UTC, YYYY-MM-DD[THH:MM:SSZ])");
  reportUnits->add_option("--to", stored.to, "units ended before (UTC)");
  reportUnits->add_option("--station", stored.station, "one station's units");
  reportUnits->add_option("--verdict", stored.verdict, "ok, failed or stopped");
  reportUnits->add_flag("--csv", stored.csv, "comma-separated values");
  CLI::App* reportSerial = report->add_subcommand("serial", "one serial number's whole history");
  reportSerial->add_option("number", stored.serial, "the serial number")->required();
  CLI::App* reportYield =
      report->add_subcommand("yield", "first-pass yield per step and per day (UTC)");
  reportYield->add_option("--from", stored.from, "units ended at or after (UTC)");
  reportYield->add_option("--to", stored.to, "units ended before (UTC)");
  reportYield->add_flag("--csv", stored.csv, "comma-separated values");
  // The three report subcommands share stored, so --from, --to and --csv fill the same fields
  // whichever of them is used.
  for (CLI::App* command : {reportUnits, reportSerial, reportYield})
    command->add_option("--db", stored.db, dbHelp);
  CLI::App* storeCommand = app.add_subcommand("store", "the production store itself");
  storeCommand->require_subcommand(1);
  CLI::App* import = storeCommand->add_subcommand(
      "import",
      "bring a serial-number journal and a production-log CSV into the store, all or "
      "nothing");
  import->add_option("--journal", stored.journal, "the journal (kr-serials.journal)")->required();
  import->add_option("--log", stored.log, "the production log (kr-production.csv)")->required();
  import->add_option("--series", stored.series, "the series its numbers belong to")
      ->capture_default_str();
  import->add_option("--station", stored.station, "the station its units are recorded for")
      ->required();
  import->add_option("--serial-from", stored.serialFrom,
                     "the series' first number, when the store does not hold the series yet");
  import->add_option("--serial-to", stored.serialTo, "the series' last number");
  import->add_option("--db", stored.db, dbHelp);

  // One port's worker, started by the station; not for people.
  CLI::App* worker = app.add_subcommand("worker", "");
  // An empty group hides the worker subcommand from --help.
  worker->group("");
  worker->add_option("--recipe", args.recipe)->delimiter(',')->required();
  worker->add_flag("--loop", args.loop);
  worker->add_flag("--await-departure", args.awaitDeparture);
  worker->add_option("--dir", args.folder);
  worker->add_option("--file", args.file);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    // For --help and --version, app.exit prints the text and returns 0, which passes through as
    // success; every other parse error becomes the usage status.
    return code == 0 ? 0 : console::Code(ExitStatus::kUsage);
  }

  // The dashboard is dispatched first and skips all of the time-limit, recipe and port handling
  // below.
  if (dashboard->parsed()) return RunDashboardCommand(dashboardArgs);

  console::TimeLimits limits;
  // When --timeout is absent, limits keeps each operation's own limit.
  if (args.timeout) limits.fixed = console::Seconds(*args.timeout);

  std::vector<station::Step> recipe;
  std::string error;
  // The recipe is parsed for both station and worker, since both take --recipe; an unknown step
  // stops with usage before any port name is checked.
  if ((station->parsed() || worker->parsed()) && !station::ParseRecipe(args.recipe, recipe, error))
    return Usage(error);
  if (station->parsed()) {
    station::StationOptions options;
    for (const std::string& name : args.ports) {
      console::PortArgument port;
      // Each worker reaches its own port; here the names are only checked.
      if (!console::ParsePortArgument(name, port, error, true)) return Usage(error);
      options.ports.push_back(port);
    }
    options.recipe = recipe;
    // Only a given bound is set, so an absent --serial-from or --serial-to leaves the options' own
    // value in place.
    if (station->count("--serial-from")) options.serialFrom = args.serialFrom;
    if (station->count("--serial-to")) options.serialTo = args.serialTo;
    options.loop = args.loop;
    // --journal and --log are refused even though they parse, and the message directs the user to
    // store import.
    if (station->count("--journal") || station->count("--log"))
      return Usage(
          "the station keeps its numbers and units in the store (--db); bring a journal and a "
          "log into it with: kr-upgrade store import --journal F --log F");
    options.db = StoreLocation(args.db);
    // Without --station, the host name is used as this station's name in the store.
    options.name = args.stationName.empty() ? station::HostName() : args.stationName;
    options.series = args.series;
    options.reworkNew = args.rework == "new";
    // Made absolute against this process's working folder before being handed to the station.
    options.voiceFolder = Absolute(args.folder);
    options.gpsFile = Absolute(args.file);
    options.limits = limits;
    options.json = args.json;
    return station::RunStation(options, console::SelfPath(argv[0]));
  }

  // The store commands reach this point only when station did not run, and they apply the same
  // --db, KR_DB, default order.
  stored.db = StoreLocation(stored.db);
  stored.json = args.json;
  if (reportUnits->parsed()) return RunReportUnits(stored);
  if (reportSerial->parsed()) return RunReportSerial(stored);
  if (reportYield->parsed()) return RunReportYield(stored);
  if (import->parsed()) return RunStoreImport(stored);

  console::PortArgument port;
  // --port is parsed for every remaining command; an empty value yields the scanning choice that
  // the --port help describes.
  if (!console::ParsePortArgument(args.port, port, error)) return Usage(error);
  if (worker->parsed()) {
    // A worker serves one named port, so the scanning choice is refused.
    if (port.choice.scan) return Usage("a worker needs --port");
    station::WorkerOptions options;
    options.port = port;
    options.recipe = recipe;
    options.loop = args.loop;
    options.awaitDeparture = args.awaitDeparture;
    options.voiceFolder = Absolute(args.folder);
    options.gpsFile = Absolute(args.file);
    options.limits = limits;
    return station::RunWorker(options);
  }

  // Events go to stdout as JSON or text and errors go to stderr; the last argument tells the
  // reporter whether stdout is a terminal.
  Reporter reporter(args.json ? OutputFormat::kJson : OutputFormat::kText, stdout, stderr,
                    console::IsTerminal(stdout));
  CommandContext context{reporter, port, limits};
  if (scan->parsed()) return RunScan(context);
  if (info->parsed()) return RunInfo(context);
  if (upgrade->parsed()) return RunUpgrade(context);
  if (voice->parsed()) return RunVoice(context, args.folder);
  if (gps->parsed()) return RunGps(context, args.file);
  if (dump->parsed()) return RunDump(context, args.out);
  if (write->parsed()) return RunIdentityWrite(context, args.identity);
  if (identityDefault->parsed()) return RunIdentityDefault(context);
  if (identityNext->parsed()) return RunIdentityNext(context);
  // Only one test subcommand can have parsed, because test requires exactly one.
  for (const auto& [command, kind] : tests)
    if (command->parsed()) return RunTest(context, kind);
  if (autoTest->parsed()) {
    std::vector<FactoryTest> with;
    for (const std::string& name : args.with) {
      const std::optional<FactoryTest> named = console::TestNamed(name);
      // The first unknown name stops the run: --with led,foo ends with "no test named foo" before
      // any test runs.
      if (!named) return Usage("no test named " + name);
      with.push_back(*named);
    }
    return RunAutoTest(context, with);
  }
  // Every declared command returns earlier, so this line is only the fallback.
  return Usage("no command");
}

}  // namespace kr::cli
