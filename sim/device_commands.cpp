// What the device does for each command frame.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "crc32.h"
#include "device.h"
#include "wire_protocol.h"

namespace krsim {
namespace {

// The firmware's checksum covers the image up to its version byte and marker.
constexpr uint64_t kFirmwareChecksumEnd = 0xFF80;
// Where a firmware image keeps its packed version byte, which the device shows as its FW
// version once it has programmed the image.
constexpr uint64_t kFirmwareVersionOffset = 0xFF81;
// The FW version's place in the identity record.
constexpr size_t kRecordFwOffset = 1;
// The self-tests take a moment on the device (LEDs, voice, the operator pressing buttons).
constexpr auto kTestDelay = std::chrono::milliseconds(100);
// With --no-record the completion token comes only after the utility's record read
// (770 ms) and DB version read (210 ms) have timed out empty.
constexpr auto kNoRecordDelay = std::chrono::milliseconds(1200);
// Pause of --dump-pause-after, longer than the utility's 50 ms read interval.
constexpr auto kDumpPause = std::chrono::milliseconds(100);
// Uploads and dumps move at most this many bytes per step, through a stack buffer of the same
// size.
constexpr size_t kChunk = 4096;

std::string hex2(uint8_t value) {
  return hexBytes(&value, 1, false);
}

std::string hex8(uint32_t value) {
  char text[9];
  // Eight hex digits plus the terminating zero that snprintf writes fill the nine-byte buffer.
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

const char* verdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::kOk:
      return "ok";
    case Verdict::kError:
      return "error";
    case Verdict::kNone:
      return "none";
  }
  return "none";
}

std::string buttonList(const std::vector<int>& buttons) {
  std::string list;
  // Buttons {1, 3} give "1,3"; an empty list gives "none".
  for (int button : buttons) list += (list.empty() ? "" : ",") + std::to_string(button);
  return list.empty() ? "none" : list;
}

// Limits `want` so that a transfer stops exactly at `mark`, when `mark` lies ahead.
size_t upTo(size_t want, uint64_t done, const std::optional<uint64_t>& mark) {
  // For want 4096, with 1000 bytes done and the mark at 3000, this returns 2000, so the next step
  // lands on the mark; an absent or already passed mark leaves want alone.
  if (!mark || *mark <= done) return want;
  return static_cast<size_t>(std::min<uint64_t>(want, *mark - done));
}

}  // namespace

void Device::hangUp(const std::string& record) {
  log_.event(record, "hanging up the line");
  line_.hangUp();
  // Setting finished_ stops processInput and run() once the line has dropped.
  finished_ = true;
  exit_status_ = kHangUpStatus;
}

bool Device::hangUpAt(HangUpPhase phase, const std::string& detail) {
  if (options_.hangup_at != phase) return false;
  hangUp(std::string("hangup at=") + hangUpPhaseName(phase) + detail);
  return true;
}

std::optional<uint64_t> Device::cutMark(HangUpPhase middle, uint64_t total) const {
  // A 10000-byte transfer is cut at 5000 when `middle` is the selected phase; otherwise the
  // hangup_after count applies, or no cut at all when it is unset.
  if (options_.hangup_at == middle) return total / 2;
  return options_.hangup_after;
}

bool Device::upload(int kind, uint32_t size, uint8_t trailer) {
  if (hangUpAt(HangUpPhase::kUploadHeader)) return false;
  const std::optional<uint64_t> cut = cutMark(HangUpPhase::kUploadChunks, size);
  FILE* save = nullptr;
  if (!options_.save_upload_path.empty()) {
    save = std::fopen(options_.save_upload_path.c_str(), "wb");
    if (save == nullptr) {
      log_.event("warning save-upload " + std::string(std::strerror(errno)),
                 "cannot write " + options_.save_upload_path);
    }
  }
  uint8_t checksum = 0;
  std::optional<uint8_t> version;
  uint32_t crc = 0;
  uint64_t received = 0;
  uint8_t buffer[kChunk];
  bool complete = true;
  while (received < size) {
    // The cut is checked before each read, so exactly `*cut` bytes are taken before the hang-up.
    // The chunk phase logs under its own name; a hangup_after cut writes a generic upload record.
    if (cut && received >= *cut) {
      const std::string count = " received=" + std::to_string(received);
      if (!hangUpAt(HangUpPhase::kUploadChunks, count))
        hangUp("hangup upload kind=" + std::to_string(kind) + count);
      complete = false;
      break;
    }
    size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof buffer, size - received));
    want = upTo(want, received, cut);
    const size_t got = line_.receiveSome(buffer, want);
    // A read that returns nothing ends the upload as cut short, with no verdict and no reply.
    if (got == 0) {
      log_.event("upload-abort kind=" + std::to_string(kind) + " size=" + std::to_string(size) +
                     " received=" + std::to_string(received),
                 "upload cut short after " + std::to_string(received) + " bytes");
      complete = false;
      break;
    }
    for (size_t i = 0; i < got; ++i) {
      // For firmware, the XOR skips everything from kFirmwareChecksumEnd on, so a 65536-byte image
      // is summed over offsets below it; other kinds XOR every byte. The byte at the version
      // offset is kept only if the image reaches it.
      if (kind != 3 || received + i < kFirmwareChecksumEnd) checksum ^= buffer[i];
      if (kind == 3 && received + i == kFirmwareVersionOffset) version = buffer[i];
    }
    // The CRC covers every received byte, letting the report name the payload.
    crc = crc32Update(crc, buffer, got);
    if (save != nullptr) std::fwrite(buffer, 1, got, save);
    received += got;
  }
  if (save != nullptr) std::fclose(save);
  if (!complete || hangUpAt(HangUpPhase::kUploadVerdict)) return false;

  uploaded_ = true;
  const bool match = checksum == trailer;
  const char* verdict = "ok";
  // The checksum mode picks the verdict. Error forces it, auto follows the XOR comparison,
  // error-then-ok sends both tokens, and any other mode answers ok.
  if (options_.checksum == ChecksumMode::kError ||
      (options_.checksum == ChecksumMode::kAuto && !match)) {
    verdict = "error";
  } else if (options_.checksum == ChecksumMode::kErrorThenOk) {
    verdict = "error-then-ok";
  }
  log_.event("upload kind=" + std::to_string(kind) + " size=" + std::to_string(size) +
                 " xor=" + hex2(checksum) + " trailer=" + hex2(trailer) + " verdict=" + verdict +
                 " crc32=" + hex8(crc),
             "upload of kind " + std::to_string(kind) + ", " + std::to_string(size) +
                 " bytes, checksum " + (match ? "matches" : "does not match") + ", answering " +
                 verdict);

  ReplyWriter reply(line_, log_, options_);
  const std::string name(verdict);
  // "ok" sends only the ok token and "error" only the error token; "error-then-ok" sends the error
  // token first and then the ok token, all before the completion.
  if (name != "ok" &&
      !reply.token(wire::kChecksumError, sizeof wire::kChecksumError, "checksum-error")) {
    return false;
  }
  if (name != "error" && !reply.token(wire::kChecksumOk, sizeof wire::kChecksumOk, "checksum-ok")) {
    return false;
  }
  if (!reply.completion()) return false;
  // Only a firmware upload not answered with error leaves programming_ set, which onExit turns
  // into the programming hang-up phase; its captured version byte then replaces the record's FW
  // byte.
  programming_ = kind == 3 && name != "error";
  if (programming_ && version) {
    record_[kRecordFwOffset] = *version;
    log_.event("firmware version=" + hex2(*version),
               "the identity record now shows the uploaded firmware's version");
  }
  return true;
}

bool Device::readIdentity() {
  if (hangUpAt(HangUpPhase::kIdentityRead)) return false;
  ReplyWriter reply(line_, log_, options_);
  if (options_.no_record) {
    log_.event("identity-read none", "identity read: no record (--no-record)");
    // With no record, only the completion comes, after a delay long enough for both of the
    // utility's reads to time out.
    return reply.wait(kNoRecordDelay) && reply.completion();
  }
  log_.event("identity-read " + hexBytes(record_.data(), record_.size(), false) +
                 " db=" + hexBytes(db_version_.data(), db_version_.size(), false),
             "identity read: sending record and DB version");
  // Record, DB version and completion go out in that order, stopping at the first send that fails.
  return reply.data(record_.data(), record_.size()) &&
         reply.data(db_version_.data(), db_version_.size()) && reply.completion();
}

bool Device::writeIdentity() {
  if (hangUpAt(HangUpPhase::kIdentityWrite)) return false;
  IdentityBytes incoming{};
  size_t got = 0;
  // record_ is replaced only after every byte of the incoming record has arrived, so a short write
  // leaves the old record in place.
  while (got < incoming.size()) {
    const size_t count = line_.receiveSome(incoming.data() + got, incoming.size() - got);
    if (count == 0) return false;
    got += count;
  }
  record_ = incoming;
  log_.event("identity-write " + hexBytes(record_.data(), record_.size(), false),
             "identity record stored");
  ReplyWriter reply(line_, log_, options_);
  return reply.completion();
}

bool Device::dumpFlash() {
  if (hangUpAt(HangUpPhase::kDumpStart)) return false;
  ReplyWriter reply(line_, log_, options_);
  const uint64_t total = options_.flash_size;
  const std::optional<uint64_t> cut = cutMark(HangUpPhase::kDumpMiddle, total);
  uint64_t sent = 0;
  bool paused = false;
  uint8_t buffer[kChunk];
  while (sent < total) {
    // At the cut the device first pauses so that queued data reaches the utility, then hangs up
    // with the count sent so far.
    if (cut && sent >= *cut) {
      line_.pause(kHangUpDrain);
      const std::string count = " sent=" + std::to_string(sent);
      if (!hangUpAt(HangUpPhase::kDumpMiddle, count)) hangUp("hangup dump" + count);
      return false;
    }
    // The single pause happens once `sent` reaches the dump_pause_after mark; the piece limit
    // below makes the dump stop exactly there first.
    if (options_.dump_pause_after && !paused && sent >= *options_.dump_pause_after) {
      paused = true;
      if (!reply.wait(kDumpPause)) return false;
    }
    size_t piece = static_cast<size_t>(std::min<uint64_t>(sizeof buffer, total - sent));
    piece = upTo(piece, sent, cut);
    // Until the pause has happened, pieces also stop at the pause mark: with the mark at 1000, the
    // first piece is 1000 bytes.
    if (!paused) piece = upTo(piece, sent, options_.dump_pause_after);
    flash_.read(sent, buffer, piece);
    // The first piece goes out as data and every later one as a continuation of it.
    if (!(sent == 0 ? reply.data(buffer, piece) : reply.more(buffer, piece))) return false;
    sent += piece;
  }
  // Blocks are 64 bytes, rounded up: the default 4 MiB gives 65536 blocks, and 100 bytes give 2.
  log_.event("dump blocks=" + std::to_string((total + 63) / 64) + " bytes=" + std::to_string(total),
             "flash dump sent: " + std::to_string(total) + " bytes");
  // The dump-end hang-up comes after every byte but takes the completion's place, so the command
  // counts as not finished.
  if (options_.hangup_at == HangUpPhase::kDumpEnd) {
    line_.pause(kHangUpDrain);  // what is queued reaches the utility first
    hangUpAt(HangUpPhase::kDumpEnd);
    return false;
  }
  return reply.completion();
}

bool Device::selfTest(Command command) {
  if (hangUpAt(HangUpPhase::kSelfTest)) return false;
  ReplyWriter reply(line_, log_, options_);
  switch (command) {
    case Command::kButtonTest: {
      log_.event("test button sent=" + buttonList(options_.buttons),
                 "button test: reporting buttons " + buttonList(options_.buttons));
      if (!reply.wait(kTestDelay)) return false;
      for (int button : options_.buttons) {
        // Button numbers start at 1, so button n uses entry n - 1 of the ok replies; each listed
        // button gets its reply in list order.
        if (!reply.token(wire::kButtonOk[button - 1], wire::kReplySize,
                         "button" + std::to_string(button))) {
          return false;
        }
      }
      return reply.completion();
    }
    case Command::kAdTest:
    case Command::kVibrationTest: {
      const bool ad = command == Command::kAdTest;
      const Verdict verdict = ad ? options_.ad : options_.vibration;
      const std::string test = ad ? "ad" : "vibration";
      log_.event("test " + test + " sent=" + verdictName(verdict),
                 test + " test: verdict " + verdictName(verdict));
      if (!reply.wait(kTestDelay)) return false;
      // A none verdict sends no verdict token, only the completion after the delay.
      if (verdict != Verdict::kNone) {
        const char* text =
            ad ? (verdict == Verdict::kOk ? wire::kAdOk : wire::kAdError)
               : (verdict == Verdict::kOk ? wire::kVibrationOk : wire::kVibrationError);
        if (!reply.token(text, wire::kReplySize, test + "-" + verdictName(verdict))) {
          return false;
        }
      }
      return reply.completion();
    }
    default: {
      // These tests only wait and then complete; the name picks LED or all-wave, and any other
      // command lands on one-wave.
      const char* name = command == Command::kLedTest       ? "led"
                         : command == Command::kAllWaveTest ? "all-wave"
                                                            : "one-wave";
      log_.event(std::string("test ") + name, std::string(name) + " test");
      return reply.wait(kTestDelay) && reply.completion();
    }
  }
}

}  // namespace krsim
