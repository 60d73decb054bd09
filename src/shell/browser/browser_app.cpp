#include "shell/browser/browser_app.hpp"

#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include "base/hex.hpp"
#include "platform/line_output.hpp"
#include "platform/random_bytes.hpp"
#include "platform/threads.hpp"
#include "shell/assets.hpp"
#include "shell/browser/guarded_server.hpp"
#include "shell/call_messages.hpp"
#include "shell/loop_queue.hpp"
#include "shell/record_tray.hpp"
#include "shell/record_window.hpp"

namespace shell {
namespace {

constexpr std::size_t kMaxQueuedEvents = 1024;
// What a window's stream has not taken yet; the oldest events go first.
// Events written to a stream are kept as long again, within the same caps,
// for a reloaded page whose page before never read them.
constexpr std::size_t kMaxQueuedBytes = 8 * 1024 * 1024;
// One stream per window; this bounds them all, whatever the windows.
constexpr std::size_t kMaxStreams = 16;
// Every stream holds a worker: calls keep workers of their own beside them.
// A connection only takes a worker once its request has arrived.
constexpr std::size_t kServerThreads = kMaxStreams + 32;
// An idle stream is written to this often, so a page that went away frees
// its worker soon.
constexpr auto kStreamPing = std::chrono::seconds(2);
// A page makes many small calls; reconnecting every few would cost more than the calls.
constexpr std::size_t kKeepAliveRequests = 10000;
constexpr std::size_t kMaxInvokeBody = 64 * 1024 * 1024;
constexpr const char* kInvokePath = "/__native/invoke";
constexpr int kListenerStartWaitMs = 5000;
constexpr const char* kListenerThreadName = "marevo-http-listen";

// Reads the token from the window URL once and keeps it for the tab, so a
// reload or an in-app navigation stays the same window.
constexpr const char* kTransport = R"JS(() => {
  let token = new URLSearchParams(location.search).get('marevo-window');
  try {
    if (token) sessionStorage.setItem('marevo:window-token', token);
    else token = sessionStorage.getItem('marevo:window-token');
  } catch (error) {}
  return {
    async send(message) {
      let response;
      try {
        response = await fetch('/__native/invoke', {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', 'X-Marevo-Window': token || '' },
          body: JSON.stringify(message),
        });
      } catch (error) {
        throw 'the host cannot be reached';
      }
      const answer = await response.json();
      if (answer.ok) return answer.value;
      throw answer.error;
    },
    onEvent(dispatch) {
      if (!token) return;
      // The newest event this tab has taken: after a reload the host sends
      // again what the page before was sent but never read.
      const seen = 'marevo:window-event:' + token;
      let after = null;
      try {
        after = sessionStorage.getItem(seen);
      } catch (error) {}
      const query = '?window=' + encodeURIComponent(token) + (/^[0-9]{1,19}$/.test(after || '') ? '&after=' + after : '');
      const source = new EventSource('/__native/events' + query);
      source.onmessage = (message) => {
        try {
          sessionStorage.setItem(seen, message.lastEventId);
        } catch (error) {}
        const [event, payload] = JSON.parse(message.data);
        dispatch(event, payload);
      };
      // A newer stream of this window took over: reconnecting would take it back.
      source.addEventListener('replaced', () => source.close());
    },
  };
})JS";

// Nothing when the system's generator fails: a window without a secret
// token is never made.
std::optional<std::string> random_token() {
  std::array<std::uint8_t, 32> bytes{};
  if (!platform::fill_random_bytes(bytes)) return std::nullopt;
  return base::hex_lower(bytes);
}

// Sends a body as it stands. The library compresses a plain body whenever
// the browser accepts brotli, at its slowest quality, which on loopback only
// costs: the pages' scripts and models took more of the host's time to
// compress than the pages took to run. A body behind a provider of known
// length goes out uncompressed.
void send_as_is(httplib::Response& res, std::string body, const std::string& content_type) {
  if (body.empty()) {
    res.set_content(body, content_type);
    return;
  }
  auto shared = std::make_shared<const std::string>(std::move(body));
  res.set_content_provider(shared->size(), content_type,
                           [shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             return sink.write(shared->data() + offset, std::min(length, shared->size() - offset));
                           });
}

// Inserts the bridge right after <head> so it runs before the page's modules.
std::string with_bridge(const std::string& html) {
  static const std::string tag = "<script src=\"/__native/bridge.js\"></script>";
  std::size_t at = 0;
  for (std::size_t i = 0; i + 5 < html.size(); ++i) {
    if (html[i] == '<' && (html[i + 1] | 32) == 'h' && (html[i + 2] | 32) == 'e' && (html[i + 3] | 32) == 'a' &&
        (html[i + 4] | 32) == 'd' && (html[i + 5] == '>' || html[i + 5] == ' ')) {
      at = html.find('>', i);
      at = at == std::string::npos ? 0 : at + 1;
      break;
    }
  }
  std::string out = html;
  out.insert(at, tag);
  return out;
}

class BrowserApp;

// The answers the invoke requests wait for. Each request waits on its own
// answer, so an answer wakes only the request it is for, never every
// request in flight. Once the loop has stopped, nothing is left to answer
// them: every wait still open ends, refused.
struct CallAnswers {
  struct Answer {
    std::condition_variable changed;
    bool given = false;
    bool ok = false;
    base::Json value;
  };
  std::mutex mutex;
  std::set<Answer*> waiting;  // the answers a request waits on now
  bool closed = false;
};

struct Queued {
  std::uint64_t id = 0;  // the window's count of events, from 1
  std::string data;      // the SSE data line
};

struct Events {
  std::deque<Queued> queued;
  std::size_t bytes = 0;  // of `queued`

  void push_back(Queued e) {
    bytes += e.data.size();
    queued.push_back(std::move(e));
    trim();
  }
  void push_front(Queued e) {
    bytes += e.data.size();
    queued.push_front(std::move(e));
  }
  Queued pop_back() {
    Queued e = std::move(queued.back());
    queued.pop_back();
    bytes -= e.data.size();
    return e;
  }
  // Within the caps, dropping the oldest events.
  void trim() {
    while (queued.size() > kMaxQueuedEvents || bytes > kMaxQueuedBytes) {
      bytes -= queued.front().data.size();
      queued.pop_front();
    }
  }
};

struct Mailbox {
  Events events;  // not written yet
  Events sent;    // written to a stream, perhaps never read
  std::uint64_t last_id = 0;
  std::uint64_t stream = 0;  // the stream that reads them; 0: none
};

// Events sent after `after` go out again: the page that was sent them
// never took them. Events up to it were taken and are dropped.
void send_again_after(Mailbox& box, std::uint64_t after) {
  while (!box.sent.queued.empty()) {
    Queued e = box.sent.pop_back();
    if (e.id > after) box.events.push_front(std::move(e));
  }
  box.events.trim();
}

// An event number as a page sends it back: digits only.
std::optional<std::uint64_t> event_id(const std::string& text) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

class BrowserApp final : public App {
  // First, so it goes last: whatever ends before it may still print.
  platform::LineOutput output_{STDOUT_FILENO};

 public:
  BrowserApp(Context context, std::shared_ptr<ManagedStates> states, CommandHandler handler,
             std::vector<std::string> args)
      : App(std::move(context), std::move(states), std::move(handler), std::move(args)),
        server_(connection_limits(),
                [this](const httplib::Request& req, httplib::Response& res) { return refuse_before_body(req, res); }) {}

  ~BrowserApp() override {
    // A task must not wait for a loop that will never run its closure.
    loop_.close();
    stop_tasks();
    stop_server();
  }

  base::Status start_server() {
    server_.set_payload_max_length(kMaxInvokeBody);
    // Small request/answer pairs: without this, delayed acknowledgements add
    // tens of milliseconds to every call.
    server_.set_tcp_nodelay(true);
    server_.Get("/__native/bridge.js", [this](const httplib::Request&, httplib::Response& res) {
      res.set_header("Cache-Control", "no-store");
      res.set_content(bridge_script(), "text/javascript; charset=utf-8");
    });
    server_.Post(kInvokePath, [this](const httplib::Request& req, httplib::Response& res) { on_invoke(req, res); });
    server_.Get("/__native/events",
                [this](const httplib::Request& req, httplib::Response& res) { on_events(req, res); });
    server_.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) { on_asset(req, res); });
    port_ = server_.bind_to_free_port("127.0.0.1");
    if (port_ <= 0) return base::Status::failure("cannot listen on 127.0.0.1");
    origin_ = "http://127.0.0.1:" + std::to_string(port_);
    host_ = "127.0.0.1:" + std::to_string(port_);
    listener_ = std::thread([this] {
      platform::set_thread_name(kListenerThreadName);
      server_.listen_after_bind();
    });
    return base::Status::success();
  }

 protected:
  base::Result<std::unique_ptr<Window>> make_window(const WindowRecord& record) override {
    std::optional<std::string> drawn = random_token();
    if (!drawn)
      return base::Result<std::unique_ptr<Window>>::failure("cannot draw a secret token for window `" + record.label +
                                                            "`");
    const std::string token = std::move(*drawn);
    std::string url = origin_ + "/" + record.page + "?marevo-window=" + token;
    auto w = std::make_unique<RecordWindow>(record, ++next_handle_, url);
    {
      std::lock_guard<std::mutex> g(mail_mutex_);
      tokens_[token] = record.label;
      mailboxes_[record.label];
    }
    output_.keep("window " + record.label + " " + url);
    return base::Result<std::unique_ptr<Window>>(std::move(w));
  }

  // The tray is a record, printed as one `tray <json>` line when it
  // changed: the changes of one turn of the loop (a whole refresh) make one
  // line, and a line equal to the last one is not printed again.
  base::Result<std::unique_ptr<TrayIcon>> make_tray_icon(const TrayIconRecord& record) override {
    auto tray = std::make_unique<RecordTray>(record);
    tray->on_change = [this](const RecordTray& changed) { tray_changed(changed); };
    tray_changed(*tray);
    return base::Result<std::unique_ptr<TrayIcon>>(std::move(tray));
  }

  void tray_changed(const RecordTray& tray) {
    std::lock_guard<std::mutex> g(tray_mutex_);
    tray_lines_[tray.id()].pending = "tray " + base::compact_json(tray.to_json());
    if (tray_print_posted_) return;
    tray_print_posted_ = loop_.push([this] { print_changed_trays(); });
  }

  void print_changed_trays() {
    std::lock_guard<std::mutex> g(tray_mutex_);
    tray_print_posted_ = false;
    for (auto& [id, line] : tray_lines_) {
      if (line.pending.empty()) continue;
      if (line.pending != line.printed) {
        line.printed = line.pending;
        // Only the newest of a tray matters: a reader that lags gets that one.
        output_.latest("tray " + id, line.printed);
      }
      line.pending.clear();
    }
  }

  int run_loop(const std::function<void()>& ready) override {
    ready();
    while (std::function<void()> next = loop_.wait_take()) next();
    {
      // Calls still with a task are refused now: the server's stop waits
      // for every request, and no task may hold it up.
      std::lock_guard<std::mutex> g(answers_->mutex);
      answers_->closed = true;
      for (CallAnswers::Answer* waiting : answers_->waiting) waiting->changed.notify_one();
    }
    stop_server();
    return exit_code_.load();
  }

  void quit_loop(int code) override {
    exit_code_ = code;
    loop_.close();
  }

  bool post_to_loop(std::function<void()> closure) override { return loop_.push(std::move(closure)); }

  void deliver_event(Window& window, const std::string& event, const std::string& payload_json) override {
    std::string data = "[" + event_name_json(event) + "," + payload_json + "]";
    std::lock_guard<std::mutex> g(mail_mutex_);
    auto& box = mailboxes_[window.label()];
    box.events.push_back(Queued{++box.last_id, std::move(data)});
    mail_wake_.notify_all();
  }

  std::string bridge_transport() const override { return kTransport; }

 private:
  std::optional<std::string> label_for(const std::string& token) {
    std::lock_guard<std::mutex> g(mail_mutex_);
    auto it = tokens_.find(token);
    if (token.empty() || it == tokens_.end()) return std::nullopt;
    return it->second;
  }

  static void answer(httplib::Response& res, int status, bool ok, const base::Json& value) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(reply_envelope(ok, value), "application/json");
  }

  static ConnectionLimits connection_limits() {
    ConnectionLimits limits;
    limits.requests_per_connection = kKeepAliveRequests;
    limits.workers = kServerThreads;
    return limits;
  }

  // Sender, origin, token and body size, decided on the headers alone: a
  // refused request costs no body reading. Answers whether it refused.
  bool refuse_before_body(const httplib::Request& req, httplib::Response& res) {
    const bool call = req.path == kInvokePath;
    auto refuse = [&](int status, const std::string& text) {
      if (call) {
        answer(res, status, false, text);
      } else {
        res.status = status;
        res.set_content(text, "text/plain; charset=utf-8");
      }
      return true;
    };
    const std::size_t hosts = req.get_header_value_count("Host");
    if (hosts > 1) return refuse(400, "the request carries more than one Host header");
    if (hosts == 0 || req.get_header_value("Host") != host_) return refuse(403, "wrong host");
    // The bridge sends every call with its length; nothing here takes a
    // body of unknown length.
    if (req.has_header("Transfer-Encoding")) return refuse(411, "a request body needs a Content-Length");
    std::optional<std::size_t> length = content_length(req);
    if (!length) return refuse(400, "the request carries an invalid Content-Length");
    if (!call || req.method != "POST") {
      if (*length > 0) return refuse(413, "only a call carries a body");
      return false;
    }
    if (!label_for(req.get_header_value("X-Marevo-Window")))
      return refuse(403, "the call carries no valid window token");
    if (req.get_header_value("Origin") != origin_)
      return refuse(403, "the call is not allowed: the page is not served by this application");
    if (*length > kMaxInvokeBody) return refuse(413, "the call is larger than 64 MiB");
    return false;
  }

  // 0 without the header; nothing when it is repeated or not a number.
  static std::optional<std::size_t> content_length(const httplib::Request& req) {
    const std::size_t count = req.get_header_value_count("Content-Length");
    if (count == 0) return std::size_t{0};
    const std::string text = req.get_header_value("Content-Length");
    if (count > 1 || text.empty() || text.size() > 19) return std::nullopt;
    std::size_t value = 0;
    for (char c : text) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return value;
  }

  void on_invoke(const httplib::Request& req, httplib::Response& res) {
    if (req.get_header_value("Host") != host_) return answer(res, 403, false, "wrong host");
    auto label = label_for(req.get_header_value("X-Marevo-Window"));
    if (!label) return answer(res, 403, false, "the call carries no valid window token");
    // Only pages served by this server may call; anything else is remote content.
    const bool trusted = req.get_header_value("Origin") == origin_;
    auto message = read_call_message(req.body);
    if (!message) return answer(res, 400, false, message.error());
    auto given = std::make_shared<CallAnswers::Answer>();
    Reply reply([answers = answers_, given](bool ok, const base::Json& value) {
      // Copied before the lock, which every request takes: the request
      // reads it only once `given` is set under the lock.
      given->ok = ok;
      given->value = value;
      std::lock_guard<std::mutex> g(answers->mutex);
      given->given = true;
      given->changed.notify_one();
    });
    // The closure holds the only Reply: refused or dropped, it answers.
    post([this, label = *label, trusted, message = std::move(message.value()), reply = std::move(reply)]() mutable {
      handle_call(label, trusted, message, reply);
    });
    std::unique_lock<std::mutex> lk(answers_->mutex);
    answers_->waiting.insert(given.get());
    given->changed.wait(lk, [&] { return given->given || answers_->closed; });
    answers_->waiting.erase(given.get());
    const bool ok = given->given && given->ok;
    const base::Json value = given->given ? std::move(given->value) : base::Json(std::string(kQuittingError));
    lk.unlock();
    answer(res, 200, ok, value);
  }

  void on_events(const httplib::Request& req, httplib::Response& res) {
    if (req.get_header_value("Host") != host_) {
      res.status = 403;
      return;
    }
    auto label = label_for(req.get_param_value("window"));
    if (!label) {
      res.status = 403;
      res.set_content("the request carries no valid window token", "text/plain");
      return;
    }
    std::uint64_t stream = 0;
    {
      std::lock_guard<std::mutex> g(mail_mutex_);
      auto& box = mailboxes_[*label];
      // A window's new stream replaces its old one (a reloaded page), which
      // then ends; only streams of other windows count against the cap.
      if (open_streams_ - (box.stream != 0 ? 1 : 0) >= kMaxStreams) {
        res.status = 503;
        res.set_content("too many event streams are open", "text/plain");
        return;
      }
      stream = box.stream = ++last_stream_;
      ++open_streams_;
      // The newest event the page has taken: its own reconnection says so in
      // the header, a reloaded page in the query.
      std::string seen = req.get_header_value("Last-Event-ID");
      if (seen.empty()) seen = req.get_param_value("after");
      if (std::optional<std::uint64_t> after = event_id(seen)) send_again_after(box, *after);
      mail_wake_.notify_all();
    }
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider(
        "text/event-stream",
        [this, label = *label, stream](std::size_t, httplib::DataSink& sink) {
          std::unique_lock<std::mutex> lk(mail_mutex_);
          auto& box = mailboxes_[label];
          mail_wake_.wait_for(lk, kStreamPing,
                              [&] { return stopping_ || box.stream != stream || !box.events.queued.empty(); });
          if (stopping_ || box.stream != stream) {
            const bool replaced = !stopping_;
            lk.unlock();
            static const std::string kReplaced = "event: replaced\ndata: null\n\n";
            if (replaced) sink.write(kReplaced.data(), kReplaced.size());
            sink.done();
            return true;
          }
          // Kept as sent before they are written: a newer stream of the
          // window may take over while this one writes.
          std::string chunk;
          if (box.events.queued.empty()) chunk = ": keep-alive\n\n";
          const std::uint64_t first = box.events.queued.empty() ? 0 : box.events.queued.front().id;
          for (Queued& e : box.events.queued) {
            chunk += "id: " + std::to_string(e.id) + "\ndata: " + e.data + "\n\n";
            box.sent.push_back(std::move(e));
          }
          box.events = Events{};
          lk.unlock();
          if (sink.write(chunk.data(), chunk.size())) return true;
          // The page went away: the window's next stream gets them, unless a
          // newer one already took over what was sent.
          lk.lock();
          if (box.stream == stream && first != 0) {
            while (!box.sent.queued.empty() && box.sent.queued.back().id >= first)
              box.events.push_front(box.sent.pop_back());
            box.events.trim();
          }
          return false;
        },
        [this, label = *label, stream](bool) {
          std::lock_guard<std::mutex> g(mail_mutex_);
          --open_streams_;
          auto& box = mailboxes_[label];
          if (box.stream == stream) box.stream = 0;
        });
  }

  void on_asset(const httplib::Request& req, httplib::Response& res) {
    if (req.get_header_value("Host") != host_) {
      res.status = 403;
      return;
    }
    AssetResponse asset = serve_asset(context(), req.path);
    res.status = asset.status;
    for (const auto& [name, value] : asset_headers(asset)) res.set_header(name, value);
    send_as_is(res, asset.content_security_policy.empty() ? std::move(asset.body) : with_bridge(asset.body),
               asset.content_type);
  }

  void stop_server() {
    {
      std::lock_guard<std::mutex> g(mail_mutex_);
      stopping_ = true;
      mail_wake_.notify_all();
    }
    // A stop before the listener thread has started listening would be lost
    // and leave it listening for good (set-up can fail that early).
    if (listener_.joinable()) {
      for (int waited = 0; waited < kListenerStartWaitMs && !server_.is_running(); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    server_.stop();
    if (listener_.joinable()) listener_.join();
  }

  GuardedServer server_;
  std::thread listener_;
  int port_ = 0;
  std::string origin_;
  std::string host_;
  std::uintptr_t next_handle_ = 0x1000;

  LoopQueue loop_;
  std::atomic<int> exit_code_{0};
  std::shared_ptr<CallAnswers> answers_ = std::make_shared<CallAnswers>();

  std::mutex mail_mutex_;
  std::condition_variable mail_wake_;
  std::map<std::string, std::string> tokens_;
  std::map<std::string, Mailbox> mailboxes_;
  std::size_t open_streams_ = 0;
  std::uint64_t last_stream_ = 0;
  bool stopping_ = false;

  struct TrayLine {
    std::string pending;  // changed since the last print; empty: nothing new
    std::string printed;
  };
  std::mutex tray_mutex_;
  std::map<std::string, TrayLine> tray_lines_;
  bool tray_print_posted_ = false;
};

}  // namespace

base::Result<std::unique_ptr<App>> make_browser_app(Context context, std::shared_ptr<ManagedStates> states,
                                                    CommandHandler handler, std::vector<std::string> args) {
  auto app = std::make_unique<BrowserApp>(std::move(context), std::move(states), std::move(handler), std::move(args));
  if (base::Status s = app->start_server(); !s) return base::Result<std::unique_ptr<App>>::failure(s.error());
  return base::Result<std::unique_ptr<App>>(std::unique_ptr<App>(std::move(app)));
}

}  // namespace shell
