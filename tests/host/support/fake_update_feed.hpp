#pragma once
// The fake update service of tests/support/fake-update-feed.mjs, run by
// node as a child (fake-update-process.mjs) and driven line by line over
// its standard input and output: its own test CA and signing key per run,
// and a proxy that tunnels to it. It ends when the test drops it.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "support/node_process.hpp"
#include "support/scratch_folder.hpp"

namespace test_support {

struct SeenUpdateRequest {
  std::string method;
  std::string target;
  std::string http_version;
  std::vector<std::pair<std::string, std::string>> headers;
};

struct ServedBody {
  std::string sha256;  // lower-case hex
  std::uint64_t bytes = 0;
};

class FakeUpdateFeed {
 public:
  FakeUpdateFeed() : node_("tests/host/support/fake-update-process.mjs", folder_.path(), "the fake update feed") {
    const base::Json started = node_.read_line();
    port_ = started.at("port").get<std::uint16_t>();
    proxy_port_ = started.at("proxyPort").get<std::uint16_t>();
    closed_port_ = started.at("closedPort").get<std::uint16_t>();
    ca_file_ = started.at("caFile").get<std::string>();
    public_key_ = started.at("publicKey").get<std::string>();
  }
  FakeUpdateFeed(const FakeUpdateFeed&) = delete;
  FakeUpdateFeed& operator=(const FakeUpdateFeed&) = delete;

  std::uint16_t port() const { return port_; }
  std::uint16_t proxy_port() const { return proxy_port_; }
  std::uint16_t closed_port() const { return closed_port_; }
  const std::string& ca_file() const { return ca_file_; }
  const std::string& public_key() const { return public_key_; }  // standard base64 of 32 bytes

  // The feed document of `release`, signed with the fake's key.
  std::string envelope(const base::Json& release, bool over_base64 = false) {
    return node_.command({{"op", "envelope"}, {"release", release}, {"overBase64", over_base64}}).at("text");
  }
  // "METHOD target" answered by `answer` (see fake-update-feed.mjs).
  ServedBody route(const std::string& key, base::Json answer) {
    const base::Json served = node_.command({{"op", "route"}, {"key", key}, {"answer", std::move(answer)}});
    return {served.value("sha256", ""), served.value("bytes", std::uint64_t{0})};
  }
  void clear() { node_.command({{"op", "clear"}}); }

  // Publishes 0.1.3 for linux x64 with a program file of `bytes` bytes,
  // of which the fake serves `served`, in a signed feed at /latest.json.
  void publish_release(std::uint64_t bytes, std::uint64_t served) {
    const ServedBody file = route("GET /Marevo-0.1.3-portable", {{"elf", served}});
    const base::Json release = {
        {"appId", "app.marevo.aquarium"},
        {"platform", "linux"},
        {"arch", "x64"},
        {"version", "0.1.3"},
        {"expiresAt", "2999-01-01T00:00:00Z"},
        {"portable", {{"url", "Marevo-0.1.3-portable"}, {"bytes", bytes}, {"sha256", file.sha256}}}};
    route("GET /latest.json", {{"text", envelope(release)}});
  }

  std::vector<SeenUpdateRequest> requests() {
    std::vector<SeenUpdateRequest> seen;
    const base::Json answer = node_.command({{"op", "requests"}});
    for (const base::Json& r : answer.at("requests")) {
      SeenUpdateRequest s{r.at("method"), r.at("target"), r.at("httpVersion"), {}};
      for (const base::Json& h : r.at("headers")) s.headers.emplace_back(h.at(0), h.at(1));
      seen.push_back(std::move(s));
    }
    return seen;
  }
  // The targets of the CONNECT requests the proxy was asked for.
  std::vector<std::string> tunnels() {
    std::vector<std::string> seen;
    const base::Json answer = node_.command({{"op", "tunnels"}});
    for (const base::Json& t : answer.at("tunnels"))
      seen.push_back(t.at("method").get<std::string>() + " " + t.at("target").get<std::string>());
    return seen;
  }

 private:
  ScratchFolder folder_{"marevo-fake-update"};
  NodeProcess node_;
  std::uint16_t port_ = 0, proxy_port_ = 0, closed_port_ = 0;
  std::string ca_file_, public_key_;
};

}  // namespace test_support
