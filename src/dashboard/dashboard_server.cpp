/*
 * Serves the dashboard over HTTP with cpp-httplib. Routes owns the server and holds references to
 * the DashboardData and LineWatcher, which must outlive it; its constructor sets threads, headers,
 * method filtering, error bodies and routes. The API answers JSON from DashboardData, /events
 * streams the line from LineWatcher, and other single-segment paths are looked up among the
 * embedded web files. Bind must come before Serve; Stop may end it from another thread.
 */
#include "dashboard/dashboard_server.h"

#include <httplib.h>

#include <atomic>

#include "dashboard/json_text.h"
#include "dashboard/unit_json.h"
#include "dashboard/web_files.h"

namespace kr::dashboard {
namespace {

// Threads for requests: the open event streams and the ordinary requests beside them.
constexpr size_t kServerThreads = kMaxEventStreams + 8;
// An event stream with nothing new sends a comment this often, so that a page that went
// away is noticed (at the second write after it closed) and its thread freed.
constexpr int kKeepAliveSeconds = 5;

// The page may load only its own files and talk only to this server.
const httplib::Headers kSecurityHeaders = {
    {"Content-Security-Policy",
     "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
     "connect-src 'self'; frame-ancestors 'none'; base-uri 'none'; form-action 'self'"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
};

void SendJson(httplib::Response& response, const Answer& answer) {
  response.status = answer.status;
  response.set_header("Cache-Control", "no-store");
  response.set_content(JsonText(answer.body), "application/json; charset=utf-8");
}

void SendError(httplib::Response& response, int status, const std::string& error) {
  SendJson(response, {status, {{"error", error}}});
}

// Tells an absent parameter (nullopt) apart from one given with an empty value.
std::optional<std::string> Param(const httplib::Request& request, const char* name) {
  if (!request.has_param(name)) return std::nullopt;
  return request.get_param_value(name);
}

bool EndsWith(const std::string& text, const std::string& ending) {
  return text.size() >= ending.size() &&
         text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

}  // namespace

struct DashboardServer::Routes {
  DashboardData& data;
  LineWatcher& watcher;
  httplib::Server server;
  std::atomic<int> openStreams{0};

  Routes(DashboardData& source, LineWatcher& lineWatcher) : data(source), watcher(lineWatcher) {
    // 24 threads: one for each of the 16 allowed event streams, which hold theirs while open, and
    // 8 more for ordinary requests.
    server.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
    server.set_default_headers(kSecurityHeaders);
    // SO_REUSEADDR for a quick restart, but not the library's SO_REUSEPORT: a second
    // dashboard on a port in use must be refused, not share it.
    server.set_socket_options([](socket_t socket) {
      const int yes = 1;
      setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.set_pre_routing_handler(
        [](const httplib::Request& request, httplib::Response& response) {
          // Only GET and HEAD go on to the routes; any other method is answered 405 here with an
          // Allow header, and the connection is closed.
          if (request.method == "GET" || request.method == "HEAD") {
            return httplib::Server::HandlerResponse::Unhandled;
          }
          SendError(response, 405, "only GET and HEAD are served");
          response.set_header("Allow", "GET, HEAD");
          response.set_header("Connection", "close");
          return httplib::Server::HandlerResponse::Handled;
        });
    server.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request& request, httplib::Response& response) {
          // A handler that already wrote a body, such as SendError's JSON, is left alone; only a
          // bare status, like the library's own 404, gets a JSON error body.
          if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
          const int status = response.status;
          SendError(response, status,
                    status == 404 ? "nothing at " + request.path : "the request cannot be served");
          return httplib::Server::HandlerResponse::Handled;
        }));

    server.Get("/api/line",
               [this](const auto&, auto& response) { SendJson(response, data.Line()); });
    server.Get("/api/shift",
               [this](const auto& request, auto& response) { Shift(request, response); });
    server.Get(R"(/api/unit/([^/]*))",
               [this](const auto& request, auto& response) { Unit(request, response); });
    server.Get("/events", [this](const auto&, auto& response) { Events(response); });
    // Registered last: this pattern also matches "/events", so the events route must come first,
    // as the library tries routes in order. Paths with more than one slash never reach it.
    server.Get(R"(/[^/]*)", [](const auto& request, auto& response) { File(request, response); });
  }

  void Shift(const httplib::Request& request, httplib::Response& response) {
    const auto range = ParseTimeRange(Param(request, "from"), Param(request, "to"), data.Now());
    if (!range.range) return SendError(response, 400, range.error);
    SendJson(response, data.Shift(*range.range));
  }

  void Unit(const httplib::Request& request, httplib::Response& response) {
    // Example: "/api/unit/42.csv" yields "42.csv", which is cut to "42" and forces csv whatever
    // ?format says.
    std::string serialText = request.matches[1];
    std::string format = Param(request, "format").value_or("json");
    if (EndsWith(serialText, ".csv")) {
      serialText.resize(serialText.size() - 4);
      format = "csv";
    }
    if (format != "json" && format != "csv") {
      return SendError(response, 400, "format must be json or csv");
    }
    const auto serial = ParseSerial(serialText);
    if (!serial) {
      return SendError(response, 400,
                       "'" + serialText +
                           "' is not a serial number: 1 to 10 digits, at most "
                           "4294967295");
    }
    const Answer unit = data.Unit(*serial);
    // A 404 or a store error stays JSON even when csv was asked for, so its error text remains
    // readable.
    if (unit.status != 200 || format == "json") return SendJson(response, unit);
    response.set_header("Cache-Control", "no-store");
    response.set_header("Content-Disposition",
                        "attachment; filename=\"unit-" + std::to_string(*serial) + ".csv\"");
    // UnitCsv works from the JSON body DashboardData built, so the CSV is made from the same
    // answer the JSON route would send.
    response.set_content(UnitCsv(unit.body), "text/csv; charset=utf-8");
  }

  // Server-sent events: the line at once, then each new version of it.
  void Events(httplib::Response& response) {
    // The counter is raised before the check, so concurrent requests cannot both slip under the
    // limit; a refused one lowers it again, and an accepted one is lowered by the done callback
    // when its stream ends.
    if (++openStreams > kMaxEventStreams) {
      --openStreams;
      return SendError(response, 503, "too many live pages are open");
    }
    response.set_header("Cache-Control", "no-store");
    // Shared pointers keep the last version sent and the quiet-call count alive across the
    // provider's calls, which run after this function has returned.
    auto seen = std::make_shared<uint64_t>(0);
    auto quietSeconds = std::make_shared<int>(0);
    response.set_chunked_content_provider(
        "text/event-stream",
        [this, seen, quietSeconds](size_t, httplib::DataSink& sink) {
          // Waits at most a second, so the provider returns often enough for a stopped server to
          // end the stream within a second.
          const auto line = watcher.WaitNewer(*seen, std::chrono::seconds(1));
          if (line) {
            *seen = line->version;
            *quietSeconds = 0;
            const std::string event = "retry: 1000\nid: " + std::to_string(line->version) +
                                      "\nevent: line\ndata: " + line->json + "\n\n";
            return sink.write(event.data(), event.size());
          }
          // Each empty wait counts about a second; on the fifth a comment line is written, and a
          // failed write, from a page that closed, ends the stream.
          if (++*quietSeconds < kKeepAliveSeconds) return true;
          *quietSeconds = 0;
          static const std::string keepAlive = ": still here\n\n";
          return sink.write(keepAlive.data(), keepAlive.size());
        },
        [this](bool) { --openStreams; });
  }

  static void File(const httplib::Request& request, httplib::Response& response) {
    const WebFile* file = FindWebFile(request.path);
    if (!file) return SendError(response, 404, "nothing at " + request.path);
    response.set_header("Cache-Control", "no-cache");
    response.set_content(reinterpret_cast<const char*>(file->bytes), file->size,
                         ContentTypeOf(file->path));
  }
};

DashboardServer::DashboardServer(DashboardData& data, LineWatcher& watcher)
    : routes_(std::make_unique<Routes>(data, watcher)) {}

DashboardServer::~DashboardServer() = default;

int DashboardServer::Bind(const ListenAddress& address) {
  auto& server = routes_->server;
  // For port 0 the library answers the port it took, or -1; otherwise success answers the
  // requested port.
  if (address.port == 0) return server.bind_to_any_port(address.host);
  return server.bind_to_port(address.host, address.port) ? address.port : -1;
}

bool DashboardServer::Serve() {
  return routes_->server.listen_after_bind();
}

bool DashboardServer::IsServing() const {
  return routes_->server.is_running();
}

void DashboardServer::Stop() {
  routes_->server.stop();
}

}  // namespace kr::dashboard
