// The dashboard's server over a SQLite store, asked over HTTP on 127.0.0.1 as a browser
// would: its answers and statuses, and the event stream that carries only changes.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <thread>

#include "dashboard/dashboard.h"
#include "dashboard/dashboard_server.h"
#include "dashboard/line_watcher.h"
#include "store/store.h"

namespace kr::dashboard {
namespace {

using namespace std::chrono_literals;

// Each test gets a fresh temporary folder holding a SQLite store, seeded through writer_ with
// series S (serials 100000 to 199999) and station st1 on COM3 in state "waiting"; DashboardData,
// LineWatcher and DashboardServer read that same file while the server runs on serving_.
class DashboardServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A write to a socket whose reader has gone then returns an error instead of ending the test
    // process; the stream limit test closes a live page on purpose.
    std::signal(SIGPIPE, SIG_IGN);
    // mkdtemp rewrites the trailing XXXXXX in place, which is why the template is a writable array
    // and not a string literal.
    char folder[] = "/tmp/kr-dashboard-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    location_ = folder_ + "/kr-station.db";
    auto opened = store::OpenStore(location_);
    ASSERT_TRUE(opened.ok()) << opened.message;
    writer_ = std::move(opened.value);
    // Serial 100000 is the first of this series, and the path cases below expect it to be reserved
    // after the allocation that follows.
    ASSERT_TRUE(writer_->OpenSeries("S", 100000, 199999).ok());
    ASSERT_TRUE(writer_->Allocate("S", "st1", "COM3", "r1").ok());
    ASSERT_TRUE(writer_->StationStarted("st1", "pc", 1).ok());
    SetPort("COM3", "waiting", "");

    // The dashboard opens the store by its path, apart from writer_, and sees the seeded rows
    // because they were written before it opened.
    data_ = std::make_unique<DashboardData>(location_);
    ASSERT_TRUE(data_->Open().ok());
    watcher_ = std::make_unique<LineWatcher>(*data_, 50ms);
    server_ = std::make_unique<DashboardServer>(*data_, *watcher_);
    // Port 0 lets the system choose a free port; Bind returns the one chosen, and the clients
    // below use it.
    port_ = server_->Bind({"127.0.0.1", 0});
    ASSERT_GT(port_, 0);
    watcher_->Start();
    serving_ = std::thread([this] { server_->Serve(); });
    while (!server_->IsServing()) std::this_thread::sleep_for(1ms);
  }

  void TearDown() override {
    // Stop comes before the join, since the serving thread is expected to leave Serve once the
    // server is stopped.
    if (server_) server_->Stop();
    if (watcher_) watcher_->Stop();
    if (serving_.joinable()) serving_.join();
    // The error_code overload of remove_all reports a failure there instead of throwing from
    // TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  void SetPort(const std::string& port, const std::string& state, const std::string& message) {
    store::PortState live;
    live.station = "st1";
    live.port = port;
    live.state = state;
    live.since = 1;
    live.message = message;
    ASSERT_TRUE(writer_->SetPortState(live).ok());
  }

  httplib::Client Client() {
    httplib::Client client("127.0.0.1", port_);
    // A five-second read time-out makes a request that hangs fail the test instead of blocking it.
    client.set_read_timeout(5, 0);
    return client;
  }

  std::string folder_;
  std::string location_;
  std::unique_ptr<store::Store> writer_;
  std::unique_ptr<DashboardData> data_;
  std::unique_ptr<LineWatcher> watcher_;
  std::unique_ptr<DashboardServer> server_;
  std::thread serving_;
  int port_ = 0;
};

// Each row names a path, its status, the start of its Content-Type and a part of its body. Every
// answer, errors included, must carry a Content-Security-Policy with default-src 'self'.
// 4294967296 is one more than the largest serial accepted, 4294967295, so it is refused as not a
// serial number and never looked up.
TEST_F(DashboardServerTest, AnswersEachPathWithItsStatusAndType) {
  const struct {
    const char* path;
    int status;
    const char* type;      // the start of the Content-Type
    const char* contains;  // a part of the body
  } cases[] = {
      {"/", 200, "text/html", "<title>Production line</title>"},
      {"/index.html", 200, "text/html", "/app.js"},
      {"/app.js", 200, "text/javascript", "EventSource('/events')"},
      {"/style.css", 200, "text/css", ":focus-visible"},
      {"/favicon.ico", 404, "application/json", "nothing at /favicon.ico"},
      {"/api/nothing", 404, "application/json", "\"error\""},
      {"/api/line", 200, "application/json", "\"port\":\"COM3\""},
      {"/api/shift", 200, "application/json", "\"per_hour\""},
      {"/api/shift?from=1000&to=5000", 200, "application/json", "\"from\":1000"},
      {"/api/shift?from=abc", 400, "application/json", "'from' must be"},
      {"/api/shift?from=5000&to=1000", 400, "application/json", "'to' must come after"},
      {"/api/unit/100000", 200, "application/json", "\"state\":\"reserved\""},
      {"/api/unit/100000.csv", 200, "text/csv", "serial,state,void_reason"},
      {"/api/unit/100000?format=csv", 200, "text/csv", "serial,state,void_reason"},
      {"/api/unit/100000?format=json", 200, "application/json", "\"serial\":100000"},
      {"/api/unit/100000?format=xml", 400, "application/json", "format must be"},
      {"/api/unit/4242", 404, "application/json", "no unit with serial number 4242"},
      {"/api/unit/4242.csv", 404, "application/json", "no unit with serial number 4242"},
      {"/api/unit/abc", 400, "application/json", "not a serial number"},
      {"/api/unit/4294967296", 400, "application/json", "not a serial number"},
      {"/api/unit/", 400, "application/json", "not a serial number"},
      {"/api/unit/1/2", 404, "application/json", "\"error\""},
  };
  auto client = Client();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto response = client.Get(c.path);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, c.status);
    // rfind at position 0 is a starts-with test, so a type followed by a charset still matches.
    EXPECT_EQ(response->get_header_value("Content-Type").rfind(c.type, 0), 0u)
        << response->get_header_value("Content-Type");
    EXPECT_NE(response->body.find(c.contains), std::string::npos) << response->body;
    EXPECT_NE(response->get_header_value("Content-Security-Policy").find("default-src 'self'"),
              std::string::npos);
  }
}

// Every method but GET and HEAD gets 405 with an Allow header naming both, on the page, the API
// and the event stream alike; HEAD on /api/line then gets 200 with an empty body.
TEST_F(DashboardServerTest, ServesGetAndHeadOnly) {
  auto client = Client();
  for (const char* path : {"/", "/api/line", "/api/unit/100000", "/events"}) {
    SCOPED_TRACE(path);
    // The five requests go out one after another on the same client, and their answers are checked
    // afterwards.
    const httplib::Result answers[] = {
        client.Post(path, "x", "text/plain"), client.Put(path, "x", "text/plain"),
        client.Patch(path, "x", "text/plain"), client.Delete(path), client.Options(path)};
    for (const auto& response : answers) {
      ASSERT_TRUE(response);
      EXPECT_EQ(response->status, 405);
      EXPECT_EQ(response->get_header_value("Allow"), "GET, HEAD");
    }
  }
  const auto head = client.Head("/api/line");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_TRUE(head->body.empty());
}

TEST_F(DashboardServerTest, TextThatIsNotUtf8IsSentReplaced) {
  // The message holds bytes that are not valid UTF-8, yet /api/line must still answer 200.
  SetPort("COM4", "failed", "model \xB4\xFA\xB8\xD5 refused");  // a local code page's bytes
  const auto response = Client().Get("/api/line");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 200);
  // The replacement bytes must follow "model " directly, so the first invalid byte was replaced,
  // not dropped.
  EXPECT_NE(response->body.find("model \xEF\xBF\xBD"), std::string::npos) << response->body;
}

// Collects the events of one /events connection on a thread of its own.
class EventReader {
 public:
  // The Get blocks for the whole life of the connection, so it runs on thread_; each chunk of the
  // stream is appended to text_ under mutex_ and wakes any Event call waiting on it.
  explicit EventReader(int port) : client_("127.0.0.1", port) {
    thread_ = std::thread([this] {
      client_.Get("/events", [this](const char* data, size_t size) {
        std::lock_guard<std::mutex> lock(mutex_);
        text_.append(data, size);
        arrived_.notify_all();
        // Returning false from the content receiver makes httplib abort the read, which is how
        // stop_ takes effect when the next chunk arrives.
        return !stop_;
      });
    });
  }
  // stop_ alone acts only on the next chunk; client_.stop() ends the blocking Get, so the join
  // does not have to wait for one.
  ~EventReader() {
    stop_ = true;
    client_.stop();
    thread_.join();
  }

  // The data of the event after the first `count` received, waiting at most `timeout`.
  std::optional<std::string> Event(size_t index, std::chrono::milliseconds timeout) {
    // The predicate stores what Find returns in found, so the result is kept whether wait_for ends
    // on a match or on the time-out, when it is empty.
    std::unique_lock<std::mutex> lock(mutex_);
    std::optional<std::string> found;
    arrived_.wait_for(lock, timeout, [&] { return (found = Find(index)).has_value(); });
    return found;
  }

 private:
  // Walks the "event: line" events in order and returns the data of the one numbered index from
  // zero, or nullopt while that event has not yet arrived complete, up to its blank line.
  std::optional<std::string> Find(size_t index) const {
    size_t at = 0;
    for (size_t i = 0;; ++i) {
      at = text_.find("event: line\ndata: ", at);
      if (at == std::string::npos) return std::nullopt;
      const size_t end = text_.find("\n\n", at);
      if (end == std::string::npos) return std::nullopt;
      // 18 is the length of "event: line\ndata: " (11 + 1 + 6), so the substring is the data up to
      // the blank line.
      if (i == index) return text_.substr(at + 18, end - at - 18);
      // The next search starts at the blank line, which cannot match the event header, so each
      // event is counted once.
      at = end;
    }
  }

  httplib::Client client_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string text_;
  std::atomic<bool> stop_{false};
  // thread_ is declared last, so the mutex, condition variable, text and flag that its thread uses
  // are already built when the constructor starts it.
  std::thread thread_;
};

// The first event comes on connecting and carries the whole line, with COM3 "waiting"; after that
// an event comes only when something the page shows changes.
TEST_F(DashboardServerTest, EventStreamSendsTheLineThenOnlyItsChanges) {
  EventReader events(port_);
  const auto first = events.Event(0, 2s);
  ASSERT_TRUE(first) << "no line at the start";
  EXPECT_NE(first->find("\"state\":\"waiting\""), std::string::npos) << *first;

  // Heartbeats change the store but nothing the page shows.
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(writer_->Heartbeat("st1", "running", "").ok());
    std::this_thread::sleep_for(100ms);
  }
  // Index 1 is the second event, and none may arrive within 300 ms.
  EXPECT_FALSE(events.Event(1, 300ms)) << "an event without a change";

  // COM3 going from "waiting" to "running" is a visible change, so it has to bring event 1.
  SetPort("COM3", "running", "");
  const auto changed = events.Event(1, 2s);
  ASSERT_TRUE(changed) << "the change was not sent";
  EXPECT_NE(changed->find("\"state\":\"running\""), std::string::npos) << *changed;
}

// kMaxEventStreams readers each get their first event, the next /events is turned away with 503,
// and other requests are still served.
TEST_F(DashboardServerTest, TurnsAwayLivePagesBeyondItsLimit) {
  std::vector<std::unique_ptr<EventReader>> pages;
  for (int i = 0; i < kMaxEventStreams; ++i) {
    pages.push_back(std::make_unique<EventReader>(port_));
    ASSERT_TRUE(pages.back()->Event(0, 2s)) << "page " << i;
  }
  const auto refused = Client().Get("/events");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 503);
  EXPECT_EQ(Client().Get("/api/line")->status, 200) << "other requests are still answered";
  // Destroying the last reader closes its connection; by the comment below, its place only comes
  // back once a write to it fails.
  pages.pop_back();
  // A closed stream gives its place back once a write to it fails: the second after it closed.
  for (const char* state : {"done", "waiting"}) {
    SetPort("COM3", state, "");
    std::this_thread::sleep_for(300ms);
  }
  // This reader gets its first event only if the closed stream's place was given back.
  EventReader another(port_);
  EXPECT_TRUE(another.Event(0, 2s));
}

}  // namespace
}  // namespace kr::dashboard

namespace kr::dashboard {
namespace {

// Inherits the fixture, so a server already listens on port_, which the "taken" case below reuses.
class RunDashboardTest : public DashboardServerTest {};

// RunDashboard runs on a thread of its own with the store path and port 0; onListening hands back
// the URL under the mutex, and setting stop must end the run with kDashboardStopped.
TEST_F(RunDashboardTest, ServesUntilToldToStop) {
  std::atomic<bool> stop{false};
  std::string url;
  std::mutex mutex;
  std::condition_variable listening;
  DashboardOptions options;
  options.store = location_;
  options.listen = "127.0.0.1:0";
  options.stop = &stop;
  options.onListening = [&](const std::string& address) {
    std::lock_guard<std::mutex> lock(mutex);
    url = address;
    listening.notify_all();
  };
  int status = -1;
  std::thread running([&] { status = RunDashboard(options); });
  {
    std::unique_lock<std::mutex> lock(mutex);
    // Waits at most 5 s; url stays empty until onListening has been called.
    ASSERT_TRUE(listening.wait_for(lock, 5s, [&] { return !url.empty(); }));
  }
  ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
  // The client is given the URL without its last character.
  httplib::Client client(url.substr(0, url.size() - 1));
  const auto line = client.Get("/api/line");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->status, 200);
  stop = true;
  running.join();
  EXPECT_EQ(status, kDashboardStopped);
}

// Each bad store or address maps to its own status: a named port is a bad address, a missing file
// is no store, and both a port in use and an address this machine does not have cannot be listened
// on.
TEST_F(RunDashboardTest, RefusesWhatItCannotServe) {
  const struct {
    std::string store;
    std::string listen;
    int status;
  } cases[] = {
      {location_, "127.0.0.1:http", kDashboardBadAddress},
      {folder_ + "/no-such.db", "127.0.0.1:0", kDashboardNoStore},
      {location_, "127.0.0.1:" + std::to_string(port_), kDashboardCannotListen},  // taken
      {location_, "192.0.2.1:0", kDashboardCannotListen},  // not an address of this machine
  };
  // stop starts true; each of these runs is expected to return a refusal status, not to serve.
  const std::atomic<bool> stop{true};
  for (const auto& c : cases) {
    DashboardOptions options;
    options.store = c.store;
    options.listen = c.listen;
    options.stop = &stop;
    EXPECT_EQ(RunDashboard(options), c.status) << c.store << " " << c.listen;
  }
  // Asking for a missing store must not create the file.
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/no-such.db")) << "a store was made";
}

}  // namespace
}  // namespace kr::dashboard
