// The identity record's wire form, the decimal and version field parsers, and the default
// identity file's scan.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "identity/default_identity.h"
#include "identity/identity_record.h"
#include "identity/parse_decimal.h"
#include "identity/version_text.h"
#include "protocol/packed_version.h"

namespace kr {
namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  return std::vector<uint8_t>(values.begin(), values.end());
}

// Builds a 32-byte name field: the text, one zero byte only when there is room, and 0xFF for the
// rest. "D" gives 'D', 0, then 30 bytes of 0xFF.
std::vector<uint8_t> NameField(const std::string& name) {
  std::vector<uint8_t> field(name.begin(), name.end());
  if (field.size() < 32) field.push_back(0);
  field.resize(32, 0xFF);
  return field;
}

TEST(IdentityRecord, EncodesAndDecodesEveryField) {
  struct Case {
    IdentityRecord record;
    std::vector<uint8_t> head;  // bytes 0-7
  };
  const std::string name32(32, 'N');
  // The serial is stored little-endian, so 0x01020304 appears as 04 03 02 01 in bytes 4 to 7.
  const Case cases[] = {
      {{0, 12, 1, 20, 100, "Quellmarsh Tech. Co.", "HX-RT400 Ver001"},
       Bytes({0x00, 0x0C, 0x01, 0x14, 0x64, 0x00, 0x00, 0x00})},
      {{255, 255, 255, 255, 4294967295u, "", ""},
       Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
      {{7, 40, 5, 0, 0x01020304, name32, std::string(31, 'm')},
       Bytes({0x07, 0x28, 0x05, 0x00, 0x04, 0x03, 0x02, 0x01})},
  };
  for (const Case& c : cases) {
    const auto bytes = c.record.Encode();
    std::vector<uint8_t> expected = c.head;
    const auto distributor = NameField(c.record.distributorName);
    const auto model = NameField(c.record.modelName);
    expected.insert(expected.end(), distributor.begin(), distributor.end());
    expected.insert(expected.end(), model.begin(), model.end());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);

    // The decode must restore every field, including a 32-character name with no zero byte to end
    // it.
    const IdentityRecord back = IdentityRecord::Decode(bytes.data());
    EXPECT_EQ(back.country, c.record.country);
    EXPECT_EQ(back.fwVersion, c.record.fwVersion);
    EXPECT_EQ(back.hwVersion, c.record.hwVersion);
    EXPECT_EQ(back.dateCode, c.record.dateCode);
    EXPECT_EQ(back.serialNumber, c.record.serialNumber);
    EXPECT_EQ(back.distributorName, c.record.distributorName);
    EXPECT_EQ(back.modelName, c.record.modelName);
  }
}

TEST(IdentityRecord, NameFieldsAtTheirLimits) {
  IdentityRecord record;
  record.distributorName = std::string(32, 'D');  // fills the field: no zero byte
  record.modelName = "";                          // one zero byte, then 31 bytes 0xFF
  const auto bytes = record.Encode();
  for (size_t i = 8; i < 40; ++i) EXPECT_EQ(bytes[i], 'D') << i;
  EXPECT_EQ(bytes[40], 0);
  for (size_t i = 41; i < 72; ++i) EXPECT_EQ(bytes[i], 0xFF) << i;
}

// Only bytes 0 to 3 take part in the 0xFF check. A serial of all 0xFF bytes still counts as valid.
TEST(IdentityRecord, ValidUnlessOneOfTheFirstFourBytesIs0xFF) {
  for (int at = 0; at < 4; ++at) {
    uint8_t bytes[72] = {};
    EXPECT_TRUE(IdentityRecord::IsValid(bytes));
    bytes[at] = 0xFF;
    EXPECT_FALSE(IdentityRecord::IsValid(bytes)) << at;
  }
  uint8_t serialOnly[72] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_TRUE(IdentityRecord::IsValid(serialOnly));
}

// The parse reads exactly count characters. Every one of them must be an ASCII digit, and the
// value must fit in 32 bits.
TEST(ParseDecimal, AcceptsDigitStringsWithinThirtyTwoBits) {
  struct Case {
    const char* text;
    size_t count;
    bool ok;
    uint32_t value;
  };
  const Case cases[] = {
      {"0", 1, true, 0},
      {"255", 3, true, 255},
      {"4294967295", 10, true, 4294967295u},
      {"0000000042", 10, true, 42},
      {"123", 2, true, 12},  // only the first count characters
      {"", 0, false, 0},
      {"12a", 3, false, 0},
      {"-1", 2, false, 0},
      {" 1", 2, false, 0},
      {"1.5", 3, false, 0},
      {"\xB9", 1, false, 0},  // bytes above 0x7F are not digits
      {"4294967296", 10, false, 0},
      {"10000000000", 11, false, 0},  // would wrap to 0 with ten weights only
      {"00000000001", 11, false, 0},
  };
  for (const Case& c : cases) {
    // Seeding 777 shows that a failed parse leaves the output unchanged.
    uint32_t value = 777;
    EXPECT_EQ(ParseDecimal(c.text, c.count, value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : 777u) << c.text;  // untouched on failure
  }
}

TEST(VersionText, ParsesEveryFormAndNamesTheFailure) {
  using E = VersionTextError;
  struct Case {
    const char* text;
    E error;
    int packed;
    const char* shown;  // FormatVersionText of the packed byte
  };
  // packed = major*8 + minor: 9.3 gives 75, 12.7 gives 103 and 31.7 gives 255. Only one minor
  // digit is read, so "1.45" packs like "1.4". A missing minor counts as 0, so "5" gives 40.
  const Case cases[] = {
      {"1.4", E::kNone, 12, "1.4"},        {"5", E::kNone, 40, "5.0"},
      {".5", E::kNone, 5, "0.5"},          {"00.0", E::kNone, 0, "0.0"},
      {"9.3", E::kNone, 75, "9.3"},        {"12.7", E::kNone, 103, "12.7"},
      {"31.7", E::kNone, 255, "31.7"},     {"1.45", E::kNone, 12, "1.4"},
      {"", E::kMajor, 0, nullptr},         {"17", E::kMajor, 0, nullptr},
      {"123.4", E::kMajor, 0, nullptr},    {"32.0", E::kMajor, 0, nullptr},
      {"a.1", E::kMajor, 0, nullptr},      {"x", E::kMajor, 0, nullptr},
      {"5.", E::kMinorDigit, 0, nullptr},  {".", E::kMinorDigit, 0, nullptr},
      {"1.x", E::kMinorDigit, 0, nullptr}, {"1.8", E::kMinorRange, 0, nullptr},
      {".9", E::kMinorRange, 0, nullptr},
  };
  for (const Case& c : cases) {
    const VersionParse parse = ParseVersionText(c.text);
    EXPECT_EQ(parse.error, c.error) << '"' << c.text << '"';
    if (c.error != E::kNone) continue;
    EXPECT_EQ(parse.packed, c.packed) << c.text;
    EXPECT_EQ(FormatVersionText(parse.packed), c.shown) << c.text;
  }
}

// Each value runs from the byte after a ':' to the next ';'. At most kServiceFieldCount values are
// read, and text after the last one is ignored.
TEST(DefaultIdentity, ScansValuesBetweenColonsAndSemicolons) {
  using Values = std::array<std::string, kServiceFieldCount>;
  struct Case {
    std::string text;
    Values values;
  };
  const Case cases[] = {
      {"Country:0;\r\nFW: 1.4;\r\nHW: 0.1;\r\nDate:20;\r\nSN:100;\r\n"
       "Distributor:Quellmarsh Tech. Co.;\r\nModel:HX-RT400 Ver001;\r\nanything after",
       {"0", "1.4", "0.1", "20", "100", "Quellmarsh Tech. Co.", "HX-RT400 Ver001"}},
      // Leading spaces skipped, trailing spaces kept; only spaces makes an empty value.
      {"C:  7 ;F:   ;H:;D:x;S:y;N:z;M:w;", {"7 ", "", "", "x", "y", "z", "w"}},
      // Words and line breaks between a ';' and the next ':' do not matter.
      {"a:1;\n\nwords here b:2;c:3;d:4;e:5;f:6;g:7;", {"1", "2", "3", "4", "5", "6", "7"}},
      // Truncated: the field whose ';' is missing, and every later one, get empty text.
      {"a:1;b:2;c:3", {"1", "2", "", "", "", "", ""}},
      // No colon at all, and a colon as the very last byte.
      {"just words;", {"", "", "", "", "", "", ""}},
      {"a:1;b:", {"1", "", "", "", "", "", ""}},
      {"", {"", "", "", "", "", "", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDefaultIdentity(c.text), c.values) << c.text;
}

}  // namespace
}  // namespace kr
