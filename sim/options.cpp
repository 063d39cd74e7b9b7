/*
 * Turns the command line into an Options value using two name-keyed tables: value options, whose
 * setters check and store the text and return false to reject it, and flags, which take no value.
 * parseOptions walks the arguments once, taking a value either after "=" in the same argument or
 * from the next argument. The first failure stops parsing with a message in *error, leaving
 * Options partly filled. Arguments apply in order, so a repeated scalar option keeps its last
 * value, while each --gps-chunk adds another chunk.
 */
#include "options.h"

#include <functional>
#include <map>

#include "text_codec.h"

namespace krsim {
namespace {

using Setter = std::function<bool(Options&, const std::string&)>;

// Accepts 0-255 (the limit passed to parseUnsigned), so the narrowing cast cannot lose bits.
bool setByte(const std::string& value, uint8_t* out) {
  uint64_t number = 0;
  if (!parseUnsigned(value, 255, &number)) return false;
  *out = static_cast<uint8_t>(number);
  return true;
}

bool setVerdict(const std::string& value, Verdict* out) {
  if (value == "ok")
    *out = Verdict::kOk;
  else if (value == "error")
    *out = Verdict::kError;
  else if (value == "none")
    *out = Verdict::kNone;
  else
    return false;
  return true;
}

// Takes a comma-separated list of 1, 2 and 3, keeping order and duplicates; an empty value skips
// the loop and yields an empty list. An empty item, as in "1,,2", fails the item check.
bool setButtons(const std::string& value, std::vector<int>* out) {
  out->clear();
  size_t start = 0;
  while (start < value.size()) {
    size_t end = value.find(',', start);
    if (end == std::string::npos) end = value.size();
    const std::string item = value.substr(start, end - start);
    if (item != "1" && item != "2" && item != "3") return false;
    out->push_back(item[0] - '0');
    start = end + 1;
    // Needed because after "1," start reaches the end and the loop would stop, accepting it; for
    // "1,3," the second pass sees end 3 + 1 == size and returns false.
    if (end + 1 == value.size()) return false;  // trailing comma
  }
  return true;
}

bool setName(const std::string& value, std::string* out) {
  // Names over the 32-byte field are refused here rather than being cut silently by
  // encodeIdentity.
  if (value.size() > kNameFieldSize) return false;
  *out = value;
  return true;
}

bool setOptionalCount(const std::string& value, std::optional<uint64_t>* out) {
  uint64_t number = 0;
  // Any 64-bit count is allowed; storing it in the optional is what marks the limit as set.
  if (!parseUnsigned(value, UINT64_MAX, &number)) return false;
  *out = number;
  return true;
}

const std::map<std::string, Setter>& valueOptions() {
  // Built once on the first call and shared by every later lookup.
  static const std::map<std::string, Setter> table = {
      {"--link",
       [](Options& o, const std::string& v) {
         o.link_path = v;
         // Path options store the value but refuse an empty one, so "--log=" is an error.
         return !v.empty();
       }},
      {"--log",
       [](Options& o, const std::string& v) {
         o.byte_log_path = v;
         return !v.empty();
       }},
      {"--report",
       [](Options& o, const std::string& v) {
         o.report_path = v;
         return !v.empty();
       }},
      {"--save-upload",
       [](Options& o, const std::string& v) {
         o.save_upload_path = v;
         return !v.empty();
       }},
      {"--country",
       [](Options& o, const std::string& v) { return setByte(v, &o.identity.country); }},
      {"--fw", [](Options& o,
                  const std::string& v) { return parsePackedVersion(v, &o.identity.fw_version); }},
      {"--hw", [](Options& o,
                  const std::string& v) { return parsePackedVersion(v, &o.identity.hw_version); }},
      {"--date",
       [](Options& o, const std::string& v) { return setByte(v, &o.identity.date_code); }},
      {"--serial",
       [](Options& o, const std::string& v) {
         uint64_t number = 0;
         // The serial is limited to the 32-bit range it is stored in.
         if (!parseUnsigned(v, UINT32_MAX, &number)) return false;
         o.identity.serial = static_cast<uint32_t>(number);
         return true;
       }},
      {"--distributor",
       [](Options& o, const std::string& v) { return setName(v, &o.identity.distributor); }},
      {"--model", [](Options& o, const std::string& v) { return setName(v, &o.identity.model); }},
      {"--record-hex",
       [](Options& o, const std::string& v) {
         std::vector<uint8_t> bytes;
         // The hex must decode to exactly 72 bytes, the record size, so the copy fills the whole
         // record.
         if (!parseHex(v, &bytes) || bytes.size() != kRecordSize) return false;
         IdentityBytes record{};
         std::copy(bytes.begin(), bytes.end(), record.begin());
         o.record_override = record;
         return true;
       }},
      {"--db-version",
       [](Options& o, const std::string& v) {
         // Any text is accepted, the empty text too; encodeDbVersion later pads or cuts it to 16
         // bytes.
         o.db_version = v;
         return true;
       }},
      {"--buttons", [](Options& o, const std::string& v) { return setButtons(v, &o.buttons); }},
      {"--ad", [](Options& o, const std::string& v) { return setVerdict(v, &o.ad); }},
      {"--vibration", [](Options& o, const std::string& v) { return setVerdict(v, &o.vibration); }},
      {"--flash",
       [](Options& o, const std::string& v) {
         o.flash_path = v;
         return !v.empty();
       }},
      {"--flash-size",
       [](Options& o, const std::string& v) {
         return parseUnsigned(v, UINT64_MAX, &o.flash_size);
       }},
      {"--dump-pause-after",
       [](Options& o, const std::string& v) { return setOptionalCount(v, &o.dump_pause_after); }},
      {"--gps-chunk",
       [](Options& o, const std::string& v) {
         std::string chunk;
         // Escapes in the value are decoded first; a chunk that decodes to nothing is refused.
         if (!unescape(v, &chunk) || chunk.empty()) return false;
         o.gps_chunks.push_back(chunk);
         return true;
       }},
      {"--gps-interval",
       [](Options& o, const std::string& v) {
         uint64_t ms = 0;
         // The interval runs from 1 ms to 3600000 ms (one hour); zero is refused.
         if (!parseUnsigned(v, 3600000, &ms) || ms == 0) return false;
         o.gps_interval_ms = static_cast<int>(ms);
         return true;
       }},
      {"--answer",
       [](Options& o, const std::string& v) {
         static const std::map<std::string, AnswerFault> kinds = {{"ok", AnswerFault::kOk},
                                                                  {"none", AnswerFault::kNone},
                                                                  {"wrong", AnswerFault::kWrong},
                                                                  {"nozero", AnswerFault::kNoZero},
                                                                  {"half", AnswerFault::kHalf}};
         const auto it = kinds.find(v);
         if (it == kinds.end()) return false;
         o.answer = it->second;
         return true;
       }},
      {"--checksum",
       [](Options& o, const std::string& v) {
         if (v == "auto")
           o.checksum = ChecksumMode::kAuto;
         else if (v == "error")
           o.checksum = ChecksumMode::kError;
         else if (v == "error-then-ok")
           o.checksum = ChecksumMode::kErrorThenOk;
         else
           return false;
         return true;
       }},
      {"--hangup-after",
       [](Options& o, const std::string& v) { return setOptionalCount(v, &o.hangup_after); }},
      {"--hangup-at",
       [](Options& o, const std::string& v) {
         // Searches the same table that hangUpPhaseName uses, so a phase is spelled the same on
         // the command line and in the report.
         for (const HangUpPhaseName& entry : kHangUpPhaseNames) {
           if (v == entry.name) {
             o.hangup_at = entry.phase;
             return true;
           }
         }
         return false;
       }},
      {"--junk",
       [](Options& o, const std::string& v) { return parseHex(v, &o.junk) && !o.junk.empty(); }},
      {"--split-at",
       [](Options& o, const std::string& v) {
         uint64_t position = 0;
         // Positions 1-4096 are accepted; ReplyWriter splits a token only where the position falls
         // inside it.
         if (!parseUnsigned(v, 4096, &position) || position == 0) return false;
         o.split_at = static_cast<size_t>(position);
         return true;
       }},
  };
  return table;
}

using Flag = std::function<void(Options&)>;

const std::map<std::string, Flag>& flagOptions() {
  static const std::map<std::string, Flag> table = {
      {"--no-record", [](Options& o) { o.no_record = true; }},
      {"--no-completion", [](Options& o) { o.completion = false; }},
      {"--no-banner", [](Options& o) { o.banner = false; }},
      {"--garbage", [](Options& o) { o.garbage = true; }},
      {"--split-tokens", [](Options& o) { o.split_tokens = true; }},
      {"--stray-banner", [](Options& o) { o.stray_banner = true; }},
      {"--baud-pace", [](Options& o) { o.baud_pace = true; }},
      {"--exit-after-upload", [](Options& o) { o.exit_after_upload = true; }},
  };
  return table;
}

}  // namespace

const char* hangUpPhaseName(HangUpPhase phase) {
  for (const HangUpPhaseName& entry : kHangUpPhaseNames)
    if (entry.phase == phase) return entry.name;
  // Returned for a phase that has no entry in the table.
  return "?";
}

ParseOutcome parseOptions(int argc, char** argv, Options* options, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    // Help ends parsing where it stands, so an error in an earlier argument is still reported
    // first: "--bogus --help" is an error.
    if (name == "--help" || name == "-h") return ParseOutcome::kHelp;
    std::optional<std::string> value;
    const size_t equals = name.find('=');
    // Only arguments starting with "--" are cut at their first '=', so "--link=a=b" gives the
    // value "a=b".
    if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    const auto flag = flagOptions().find(name);
    if (flag != flagOptions().end()) {
      // A flag given any "=" value, even "--garbage=", is an error.
      if (value) {
        *error = name + " takes no value";
        return ParseOutcome::kError;
      }
      flag->second(*options);
      continue;
    }
    const auto setter = valueOptions().find(name);
    if (setter == valueOptions().end()) {
      *error = "unknown option " + name;
      return ParseOutcome::kError;
    }
    if (!value) {
      if (i + 1 >= argc) {
        *error = name + " needs a value";
        return ParseOutcome::kError;
      }
      // The next argument is taken as the value whatever it looks like, so "--link --garbage" sets
      // the link path to "--garbage".
      value = argv[++i];
    }
    if (!setter->second(*options, *value)) {
      *error = "bad value for " + name + ": '" + *value + "'";
      return ParseOutcome::kError;
    }
  }
  return ParseOutcome::kRun;
}

}  // namespace krsim
