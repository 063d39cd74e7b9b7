/*
 * Runs the simulated detector. It waits on the serial line until input arrives or the next idle
 * output is due, and notices a new opener through the line's session count. It parses the inbox
 * into tokens and frames and hands each one to its handler. Banners and GPS chunks go out only
 * while someone holds the line and the device is idle. Update mode, set by the enter token and
 * cleared by the exit token, silences them and lets command frames count. A hang-up sets
 * finished_, which ends both the input loop and run().
 */
#include "device.h"

#include <algorithm>

#include "stop_signal.h"
#include "wire_protocol.h"

namespace krsim {
namespace {

constexpr auto kBannerPeriod = std::chrono::milliseconds(100);
// First banner after the port is opened: soon, but after the opener has set up its line.
constexpr auto kFirstBanner = std::chrono::milliseconds(20);
// How long to sleep when nothing is scheduled (no idle output, or in update mode).
constexpr auto kQuietWake = std::chrono::milliseconds(100);
// At most this many skipped bytes are spelled out in one report line.
constexpr size_t kSkippedShown = 32;

// The answer to the enter token, as the --answer fault shapes it.
std::string answerBytes(AnswerFault fault) {
  // sizeof takes the array's terminating zero along, so the ok answer ends in a zero byte. kNoZero
  // swaps that last byte for '!', kHalf keeps only the first five bytes, and kWrong sends ten
  // bytes of another text, its own zero included.
  const std::string good(wire::kUpdateModeAnswer, sizeof wire::kUpdateModeAnswer);
  switch (fault) {
    case AnswerFault::kOk:
      return good;
    case AnswerFault::kNone:
      return std::string();
    case AnswerFault::kWrong:
      return std::string("QV Update", 10);
    case AnswerFault::kNoZero:
      return good.substr(0, good.size() - 1) + "!";
    case AnswerFault::kHalf:
      return good.substr(0, 5);
  }
  return good;
}

const char* answerName(AnswerFault fault) {
  switch (fault) {
    case AnswerFault::kOk:
      return "ok";
    case AnswerFault::kNone:
      return "none";
    case AnswerFault::kWrong:
      return "wrong";
    case AnswerFault::kNoZero:
      return "nozero";
    case AnswerFault::kHalf:
      return "half";
  }
  return "ok";
}

}  // namespace

// The identity record comes from the override bytes when they are given, else it is encoded from
// the identity option; firmware uploads and identity writes later change this copy.
Device::Device(const Options& options, SerialLine& line, EventLog& log, const FlashImage& flash)
    : options_(options),
      line_(line),
      log_(log),
      flash_(flash),
      record_(options.record_override ? *options.record_override
                                      : encodeIdentity(options.identity)),
      db_version_(encodeDbVersion(options.db_version)) {}

// processInput can itself set finished_ through a hang-up or exit-after-upload, so the flag is
// checked again before any idle output.
int Device::run() {
  while (!stopRequested() && !finished_) {
    line_.serviceUntil(nextWake());
    if (line_.sessions() != session_) startSession();
    processInput();
    if (finished_) break;
    if (!line_.held()) {
      // Nobody listens: a partial token or frame left over is stale for the next opener.
      line_.inbox().clear();
      continue;
    }
    if (!update_mode_) sendIdleOutput();
  }
  return exit_status_;
}

// The scan hang-up fires only on the first opening while idle. Otherwise the first banner comes 20
// ms in and the first GPS chunk half an interval later, e.g. 520 ms after opening with a 1000 ms
// interval.
void Device::startSession() {
  session_ = line_.sessions();
  if (session_ == 1 && !update_mode_ && hangUpAt(HangUpPhase::kScan)) return;
  const TimePoint now = Clock::now();
  next_banner_ = now + kFirstBanner;
  next_gps_ = now + kFirstBanner + std::chrono::milliseconds(options_.gps_interval_ms / 2);
}

// Picks the earliest of the quiet wake and the due banner and GPS times, so a banner due in 30 ms
// wakes the loop then instead of after 100 ms. With no holder, or in update mode, only the quiet
// wake counts.
TimePoint Device::nextWake() const {
  const TimePoint now = Clock::now();
  TimePoint wake = now + kQuietWake;
  if (!line_.held() || update_mode_) return wake;
  if (options_.banner) wake = std::min(wake, next_banner_);
  if (!options_.gps_chunks.empty()) wake = std::min(wake, next_gps_);
  return wake;
}

void Device::sendIdleOutput() {
  const TimePoint now = Clock::now();
  if (options_.banner && now >= next_banner_) {
    line_.send(reinterpret_cast<const uint8_t*>(wire::kBanner),
               sizeof wire::kBanner - 1);  // the banner travels without a zero byte
    // Stepping from the previous slot keeps the period steady, and max with now keeps the schedule
    // at most one period behind. After a 250 ms stall from slot 0, the next slot is 250, so one
    // extra banner goes out at once, then 350.
    next_banner_ = std::max(next_banner_ + kBannerPeriod, now);
  }
  if (!options_.gps_chunks.empty() && now >= next_gps_) {
    // Chunks go out in turn and start over after the last one: with three chunks the order is 0,
    // 1, 2, 0.
    const std::string& chunk = options_.gps_chunks[gps_index_++ % options_.gps_chunks.size()];
    line_.send(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size());
    next_gps_ = std::max(next_gps_ + std::chrono::milliseconds(options_.gps_interval_ms), now);
    if (options_.hangup_at == HangUpPhase::kGps) {
      line_.pause(kHangUpDrain);
      hangUpAt(HangUpPhase::kGps);
    }
  }
}

void Device::processInput() {
  // Bytes that start no token or frame are gathered here and reported as one line once something
  // recognisable, or a need for more input, follows.
  std::vector<uint8_t> skipped;
  auto& inbox = line_.inbox();
  while (!finished_) {
    const Incoming item = parseIncoming(inbox, update_mode_);
    if (item.kind == Incoming::Kind::kUnknownByte) {
      skipped.push_back(inbox.front());
      inbox.pop_front();
      continue;
    }
    reportSkipped(&skipped);
    if (item.kind == Incoming::Kind::kNeedMore) return;
    inbox.erase(inbox.begin(), inbox.begin() + static_cast<std::ptrdiff_t>(item.length));
    switch (item.kind) {
      case Incoming::Kind::kEnter:
        onEnter();
        break;
      case Incoming::Kind::kExit:
        onExit();
        break;
      case Incoming::Kind::kFrame:
        onFrame(item);
        break;
      default:
        break;
    }
  }
}

void Device::reportSkipped(std::vector<uint8_t>* skipped) {
  if (skipped->empty()) return;
  // With 40 skipped bytes the line says n=40, spells out the first 32 and ends in " ...".
  const size_t shown = std::min(skipped->size(), kSkippedShown);
  std::string bytes = hexBytes(skipped->data(), shown, true);
  if (shown < skipped->size()) bytes += " ...";
  log_.event("unknown n=" + std::to_string(skipped->size()) + " " + bytes,
             "skipped " + std::to_string(skipped->size()) + " unexpected byte(s): " + bytes);
  skipped->clear();
}

void Device::onEnter() {
  // command_done_ is reset so that the between-steps hang-up counts only commands finished since
  // this enter token; with the none fault nothing is answered, but update mode is still on.
  update_mode_ = true;
  command_done_ = false;
  log_.event(std::string("enter answer=") + answerName(options_.answer),
             "enter token: update mode");
  if (hangUpAt(HangUpPhase::kAnswer)) return;
  const std::string answer = answerBytes(options_.answer);
  if (answer.empty()) return;
  ReplyWriter reply(line_, log_, options_);
  reply.token(answer.data(), answer.size(), "answer");
}

void Device::onExit() {
  const bool was_update = update_mode_;
  update_mode_ = false;
  log_.event("exit", was_update ? "exit token: back to idle" : "exit token while idle");
  // programming_ is cleared before the hang-up checks, so one firmware upload triggers the
  // programming hang-up at most once; that phase is tried before the between-steps one.
  const bool programming = programming_;
  programming_ = false;
  if (programming && hangUpAt(HangUpPhase::kProgramming)) return;
  if (command_done_ && hangUpAt(HangUpPhase::kBetweenSteps)) return;
  // The utility usually closes the port right after the exit token; the next banner waits
  // a full period so that it does not land in a port that is being closed.
  next_banner_ = Clock::now() + kBannerPeriod;
  next_gps_ = next_banner_ + std::chrono::milliseconds(options_.gps_interval_ms / 2);
  // uploaded_ is set only by a completed upload, so this stop needs an upload that got as far as
  // its verdict.
  if (options_.exit_after_upload && uploaded_) {
    log_.event("stop reason=exit-after-upload", "exit token after an upload: stopping");
    finished_ = true;
  }
}

void Device::onFrame(const Incoming& frame) {
  // Rebuilds the frame's bytes for the report: the two code bytes, then the argument low byte
  // first, then the trailer.
  const uint8_t bytes[] = {frame.command->code.first,
                           frame.command->code.second,
                           static_cast<uint8_t>(frame.argument),
                           static_cast<uint8_t>(frame.argument >> 8),
                           static_cast<uint8_t>(frame.argument >> 16),
                           static_cast<uint8_t>(frame.argument >> 24),
                           frame.trailer};
  log_.event("frame " + hexBytes(bytes, sizeof bytes, true),
             std::string("command frame: ") + frame.command->name);
  bool done = true;
  // Upload kinds 1, 2 and 3 stand for voice, GPS and firmware; every command not listed here is
  // handled as a self-test.
  switch (frame.command->command) {
    case Command::kVoiceUpload:
      done = upload(1, frame.argument, frame.trailer);
      break;
    case Command::kGpsUpload:
      done = upload(2, frame.argument, frame.trailer);
      break;
    case Command::kFirmwareUpload:
      done = upload(3, frame.argument, frame.trailer);
      break;
    case Command::kReadIdentity:
      done = readIdentity();
      break;
    case Command::kWriteIdentity:
      done = writeIdentity();
      break;
    case Command::kDumpFlash:
      done = dumpFlash();
      break;
    default:
      done = selfTest(frame.command->command);
      break;
  }
  if (done) command_done_ = true;
  // A false result with finished_ still clear means the port was let go while the simulation goes
  // on; after a hang-up, the hang-up record has already been written.
  if (!done && !finished_) {
    log_.event(std::string("abort ") + frame.command->name,
               std::string("command abandoned, port closed: ") + frame.command->name);
  }
}

}  // namespace krsim
