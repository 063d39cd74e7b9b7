// What the dashboard takes from a request or the command line, and the CSV it exports.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "dashboard/line_json.h"
#include "dashboard/request_values.h"
#include "dashboard/unit_json.h"

namespace kr::dashboard {
namespace {

// Serials are plain decimal digits up to 4294967295, leading zeros allowed ("0000000001" is 1);
// 4294967296, an empty text, and any sign, space, exponent, letter or ".csv" suffix give nullopt.
TEST(DashboardValues, SerialNumbers) {
  const struct {
    const char* text;
    std::optional<int64_t> serial;
  } cases[] = {
      {"100042", 100042},
      {"0", 0},
      {"0000000001", 1},
      {"4294967295", 4294967295},
      {"4294967296", std::nullopt},
      {"12345678901", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {"12a", std::nullopt},
      {" 12", std::nullopt},
      {"1e5", std::nullopt},
      {"100042.csv", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseSerial(c.text), c.serial) << c.text;
}

TEST(DashboardValues, ShiftRanges) {
  // now is in milliseconds, and each case is parsed against this fixed value, so the defaults are
  // predictable.
  constexpr int64_t now = 1'800'000'000'000;
  using Text = std::optional<std::string>;
  // A missing to becomes now and a missing from becomes to minus kDefaultShiftMs, e.g. to
  // 1799999000000 gives from 1799999000000 - kDefaultShiftMs. from must be strictly before to, and
  // a span of exactly kLongestShiftMs is accepted while one millisecond more is refused.
  const struct {
    Text from, to;
    int64_t wantFrom, wantTo;  // 0, 0: refused
  } cases[] = {
      {std::nullopt, std::nullopt, now - kDefaultShiftMs, now},
      {"1000", "5000", 1000, 5000},
      {std::to_string(now - 1000), std::nullopt, now - 1000, now},
      {std::nullopt, "1799999000000", 1799999000000 - kDefaultShiftMs, 1799999000000},
      {"-5000", "5000", -5000, 5000},
      {"5000", "5000", 0, 0},
      {"5000", "1000", 0, 0},
      {"abc", std::nullopt, 0, 0},
      {"", std::nullopt, 0, 0},
      {"1.5", "9", 0, 0},
      {std::nullopt, "99999999999999999999", 0, 0},
      {"0", std::to_string(kLongestShiftMs), 0, kLongestShiftMs},
      {"0", std::to_string(kLongestShiftMs + 1), 0, 0},
  };
  for (const auto& c : cases) {
    const auto range = ParseTimeRange(c.from, c.to, now);
    SCOPED_TRACE(c.from.value_or("(none)") + " .. " + c.to.value_or("(none)"));
    // wantTo of 0 marks a refusal, which works because no accepted case ends at 0; a refusal must
    // leave range empty and carry an error text.
    if (c.wantTo == 0) {
      EXPECT_FALSE(range.range);
      EXPECT_FALSE(range.error.empty());
    } else {
      ASSERT_TRUE(range.range) << range.error;
      EXPECT_EQ(range.range->from, c.wantFrom);
      EXPECT_EQ(range.range->to, c.wantTo);
    }
  }
}

TEST(DashboardValues, ListenAddresses) {
  const struct {
    const char* text;
    const char* host;  // nullptr: refused
    int port;
  } cases[] = {
      {"127.0.0.1:8080", "127.0.0.1", 8080},
      {"8080", "127.0.0.1", 8080},
      {"0.0.0.0:80", "0.0.0.0", 80},
      {"localhost:0", "localhost", 0},
      {"[::1]:8080", "::1", 8080},
      {"127.0.0.1:65536", nullptr, 0},
      {"127.0.0.1:", nullptr, 0},
      {":8080", nullptr, 0},
      {"127.0.0.1:http", nullptr, 0},
      {"::1:8080", nullptr, 0},
      {"[::1]", nullptr, 0},
      {"", nullptr, 0},
  };
  for (const auto& c : cases) {
    const auto address = ParseListenAddress(c.text);
    if (!c.host) {
      EXPECT_FALSE(address) << c.text;
      continue;
    }
    ASSERT_TRUE(address) << c.text;
    EXPECT_EQ(address->host, c.host) << c.text;
    EXPECT_EQ(address->port, c.port) << c.text;
  }
}

TEST(DashboardValues, PortsSortAsPeopleCount) {
  std::vector<std::string> ports = {"COM10",        "COM2",  "COM1", "/dev/ttyUSB10",
                                    "/dev/ttyUSB9", "COM02", "COM3"};
  // Runs of digits compare by value, so ttyUSB9 comes before ttyUSB10 and COM3 before COM10; "/"
  // sorts before "C", which puts the device paths first.
  std::sort(ports.begin(), ports.end(), NaturalLess);
  EXPECT_EQ(ports, (std::vector<std::string>{"/dev/ttyUSB9", "/dev/ttyUSB10", "COM1", "COM02",
                                             "COM2", "COM3", "COM10"}));
}

// Builds one unit with a single attempt holding one step, so the CSV has one data row whose last
// cell is the step message; the null ended_at gives an empty cell and rework false gives 0.
nlohmann::json UnitWithStepMessage(const std::string& message) {
  return {{"serial", 100042},
          {"state", "void"},
          {"void_reason", "unit gone"},
          {"attempts",
           {{{"id", 7},
             {"station", "st1"},
             {"port", "COM3"},
             {"started_at", 1'800'000'000'000},
             {"ended_at", nullptr},
             {"verdict", "failed"},
             {"reason", "gps"},
             {"rework", false},
             {"fw_before", "V2.1"},
             {"fw_after", ""},
             {"steps",
              {{{"seq", 1},
                {"name", "gps"},
                {"result", "failed"},
                {"seconds", 1.5},
                {"message", message}}}}}}}};
}

// Cells with a comma, a quote or a line break are quoted, with quotes doubled; a leading =, +, -
// or @ gets an apostrophe in front, inside the quotes when the cell is quoted as well.
TEST(DashboardValues, CsvCellsSurviveASpreadsheet) {
  const struct {
    const char* message;
    const char* cell;
  } cases[] = {
      {"no fix", "no fix"},
      {"a, b", "\"a, b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
      {"+1", "'+1"},
      {"-1", "'-1"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"", ""},
  };
  for (const auto& c : cases) {
    const std::string csv = UnitCsv(UnitWithStepMessage(c.message));
    // Skips the header: the row is everything after the first CRLF, and it ends in CRLF itself.
    const std::string row = csv.substr(csv.find("\r\n") + 2);
    EXPECT_EQ(row,
              std::string("100042,void,unit gone,7,st1,COM3,2027-01-15T08:00:00Z,,failed,gps,0,"
                          "V2.1,,1,gps,failed,1.5,") +
                  c.cell + "\r\n")
        << c.message;
  }
}

// An attempt without steps still gets a row, its step columns left empty, and a second attempt (id
// 8) gets a row of its own.
TEST(DashboardValues, CsvHasARowForAnAttemptWithoutSteps) {
  nlohmann::json unit = UnitWithStepMessage("");
  unit["attempts"][0]["steps"] = nlohmann::json::array();
  unit["attempts"].push_back(unit["attempts"][0]);
  unit["attempts"][1]["id"] = 8;
  const std::string csv = UnitCsv(unit);
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
            "serial,state,void_reason,attempt,station,port,started_utc,ended_utc,verdict,reason,"
            "rework,fw_before,fw_after,step,step_name,result,seconds,message");
  EXPECT_NE(csv.find("\r\n100042,void,unit gone,7,st1,COM3,2027-01-15T08:00:00Z,,failed,gps,0,"
                     "V2.1,,,,,,\r\n"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find("\r\n100042,void,unit gone,8,"), std::string::npos) << csv;
}

}  // namespace
}  // namespace kr::dashboard
