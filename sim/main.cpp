// kr-sim: the simulated detector on a pseudo-terminal.
#include <cstdio>
#include <string>

#include "device.h"
#include "event_log.h"
#include "flash_image.h"
#include "options.h"
#include "pty_link.h"
#include "serial_line.h"
#include "stop_signal.h"
#include "usage.h"

int main(int argc, char** argv) {
  using namespace krsim;
  Options options;
  std::string error;
  // Help exits with 0 and a bad command line with 2, both before anything is opened or published.
  switch (parseOptions(argc, argv, &options, &error)) {
    case ParseOutcome::kHelp:
      std::fputs(usageText(), stdout);
      return 0;
    case ParseOutcome::kError:
      std::fprintf(stderr, "kr-sim: %s (see kr-sim --help)\n", error.c_str());
      return 2;
    case ParseOutcome::kRun:
      break;
  }
  installStopHandlers();

  EventLog log;
  FlashImage flash;
  // Report, byte log and flash file are opened only when their options are set, and all before the
  // pseudo-terminal, so a bad path ends with status 2 before any port exists.
  if ((!options.report_path.empty() && !log.openReport(options.report_path, &error)) ||
      (!options.byte_log_path.empty() && !log.openByteLog(options.byte_log_path, &error)) ||
      (!options.flash_path.empty() && !flash.loadFile(options.flash_path, &error))) {
    std::fprintf(stderr, "kr-sim: %s\n", error.c_str());
    return 2;
  }

  PtyLink link;
  if (!link.open(&error)) {
    std::fprintf(stderr, "kr-sim: %s\n", error.c_str());
    return 1;
  }
  // The slave path goes to stdout and is flushed before the link is made, so a script reading the
  // output learns the port even if makeLink then fails.
  std::printf("%s\n", link.slavePath().c_str());
  std::fflush(stdout);
  if (!options.link_path.empty() && !link.makeLink(options.link_path, &error)) {
    std::fprintf(stderr, "kr-sim: %s\n", error.c_str());
    return 1;
  }
  log.event("start slave=" + link.slavePath(), "simulated detector ready on " + link.slavePath());

  SerialLine line(link, log, options.baud_pace);
  Device device(options, line, log, flash);
  const int status = device.run();

  // The link is removed while the master is still open, then the master is closed, which the
  // holder of the slave sees as a hang-up.
  link.removeLink();
  link.close();
  log.event("stop status=" + std::to_string(status), "stopped");
  return status;
}
