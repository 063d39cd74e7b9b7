// Several stations at once: processes of their own, each with its own connection, creating
// the store and the series together and then allocating from one range until it runs out.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <set>
#include <sstream>

#include "store_fixture.h"

namespace kr::testing {
namespace {

constexpr int kStations = 3;
constexpr int kRequestsEach = 40;
constexpr int64_t kFirst = 1000;
constexpr int64_t kLast = 1099;  // fewer numbers than requests: some stations meet the end

// One station: opens the store, opens the series and asks for numbers, writing one line per
// answer ("serial N" or "exhausted") to `out`. Its exit status says whether every call got
// an answer it understood.
int Station(const std::string& location, int index, int out) {
  auto opened = store::OpenStore(location);
  if (!opened.ok()) {
    const std::string line = "open " + opened.message + "\n";
    return write(out, line.data(), line.size()) < 0 ? 3 : 2;
  }
  if (!opened.value->OpenSeries("S", kFirst, kLast).ok()) return 4;
  std::string lines;
  for (int i = 0; i < kRequestsEach; ++i) {
    const std::string request = "st" + std::to_string(index) + "-" + std::to_string(i);
    const auto serial = opened.value->Allocate("S", "st" + std::to_string(index), "COM3", request);
    if (serial.status == store::Status::kExhausted) {
      lines += "exhausted\n";
    } else if (serial.ok()) {
      // Asked again, as after a lost answer: the same number.
      const auto again = opened.value->Allocate("S", "st" + std::to_string(index), "COM3", request);
      if (!again.ok() || again.value != serial.value) return 5;
      lines += "serial " + std::to_string(serial.value) + "\n";
    } else {
      lines += "error " + serial.message + "\n";
    }
  }
  return write(out, lines.data(), lines.size()) == ssize_t(lines.size()) ? 0 : 3;
}

class ConcurrencyTest : public StoreTest {};

TEST_P(ConcurrencyTest, StationsSharingARangeNeverGetTheSameNumber) {
  // The stations make the store themselves, all at once, in a location of their own.
  const std::string shared = FreshLocation();
  std::vector<pid_t> children;
  std::vector<int> outputs;
  for (int index = 0; index < kStations; ++index) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(ends[0]);
      _exit(Station(shared, index, ends[1]));
    }
    close(ends[1]);
    children.push_back(child);
    outputs.push_back(ends[0]);
  }
  std::string answers;
  for (int out : outputs) {
    char buffer[4096];
    for (ssize_t got; (got = read(out, buffer, sizeof buffer)) > 0;)
      answers.append(buffer, size_t(got));
    close(out);
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << answers;
  }

  std::set<int64_t> handedOut;
  int exhausted = 0;
  std::istringstream lines(answers);
  for (std::string kind; lines >> kind;) {
    if (kind == "serial") {
      int64_t serial = 0;
      lines >> serial;
      EXPECT_TRUE(handedOut.insert(serial).second) << "number " << serial << " twice";
    } else if (kind == "exhausted") {
      ++exhausted;
    } else {
      std::string rest;
      std::getline(lines, rest);
      ADD_FAILURE() << kind << rest;
    }
  }
  // Every number of the range went to exactly one request, and the others were told.
  EXPECT_EQ(handedOut.size(), size_t(kLast - kFirst + 1));
  EXPECT_EQ(*handedOut.begin(), kFirst);
  EXPECT_EQ(*handedOut.rbegin(), kLast);
  EXPECT_EQ(exhausted, kStations * kRequestsEach - int(handedOut.size()));
  auto check = OpenOrFail(shared);
  ASSERT_TRUE(check);
  const auto findings = check->CheckInvariants();
  ASSERT_TRUE(IsOk(findings));
  EXPECT_TRUE(findings.value.empty()) << findings.value.front();
  int64_t total = 0;
  for (int index = 0; index < kStations; ++index)
    total += int64_t(check->Unsettled("st" + std::to_string(index)).value.size());
  EXPECT_EQ(total, kLast - kFirst + 1);
}

KR_STORE_BACKENDS(ConcurrencyTest);

}  // namespace
}  // namespace kr::testing
