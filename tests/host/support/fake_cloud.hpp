#pragma once
// The fake cloud of tests/support/fake-cloud.mjs, run by node as a child
// of the test (fake-cloud-process.mjs) and driven line by line over its
// standard input and output. It makes its own test CAs in a scratch folder,
// and ends when the test drops it.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/base64.hpp"
#include "base/json.hpp"
#include "support/node_process.hpp"
#include "support/scratch_folder.hpp"

namespace test_support {

// One request as it reached the fake: the head's lines in order and
// spelling, the body's bytes.
struct SeenRequest {
  std::string method;
  std::string target;
  std::string http_version;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

class FakeCloud {
 public:
  FakeCloud() : node_("tests/host/support/fake-cloud-process.mjs", folder_.path(), "the fake cloud") {
    const base::Json started = node_.read_line();
    port_ = started.at("port").get<std::uint16_t>();
    silent_port_ = started.at("silentPort").get<std::uint16_t>();
    closed_port_ = started.at("closedPort").get<std::uint16_t>();
    ca_file_ = started.at("caFile").get<std::string>();
    other_ca_file_ = started.at("otherCaFile").get<std::string>();
    proxy_port_ = started.at("proxyPort").get<std::uint16_t>();
    cn_only_port_ = started.at("cnOnlyPort").get<std::uint16_t>();
    cn_only_ca_file_ = started.at("cnOnlyCaFile").get<std::string>();
  }
  FakeCloud(const FakeCloud&) = delete;
  FakeCloud& operator=(const FakeCloud&) = delete;

  std::uint16_t port() const { return port_; }
  std::uint16_t silent_port() const { return silent_port_; }
  std::uint16_t closed_port() const { return closed_port_; }
  const std::string& ca_file() const { return ca_file_; }
  const std::string& other_ca_file() const { return other_ca_file_; }
  // A CONNECT proxy that tunnels every request to the cloud.
  std::uint16_t proxy_port() const { return proxy_port_; }
  // A TLS server whose certificate (of cn_only_ca_file's CA) names
  // 127.0.0.1 in its subject's CN alone; it answers 200 "accepted".
  std::uint16_t cn_only_port() const { return cn_only_port_; }
  const std::string& cn_only_ca_file() const { return cn_only_ca_file_; }

  // "METHOD target" answered by `answer` (see fake-cloud.mjs).
  void route(const std::string& key, base::Json answer) {
    node_.command({{"op", "route"}, {"key", key}, {"answer", std::move(answer)}});
  }
  void release() { node_.command({{"op", "release"}}); }
  void clear() { node_.command({{"op", "clear"}}); }
  int connections() { return node_.command({{"op", "connections"}}).at("count").get<int>(); }
  // "CONNECT host:port" for each request the proxy was asked, in order.
  std::vector<std::string> tunnels() {
    return node_.command({{"op", "tunnels"}}).at("tunnels").get<std::vector<std::string>>();
  }

  std::vector<SeenRequest> requests() {
    std::vector<SeenRequest> seen;
    const base::Json answer = node_.command({{"op", "requests"}});
    for (const base::Json& r : answer.at("requests")) {
      SeenRequest s;
      s.method = r.at("method").get<std::string>();
      s.target = r.at("target").get<std::string>();
      s.http_version = r.at("httpVersion").get<std::string>();
      for (const base::Json& h : r.at("headers")) s.headers.emplace_back(h.at(0), h.at(1));
      s.body = base::base64_decode(r.at("bodyBase64").get<std::string>()).value_or("(not base64)");
      seen.push_back(std::move(s));
    }
    return seen;
  }

 private:
  ScratchFolder folder_{"marevo-fake-cloud"};
  NodeProcess node_;
  std::uint16_t port_ = 0, silent_port_ = 0, closed_port_ = 0, proxy_port_ = 0, cn_only_port_ = 0;
  std::string ca_file_, other_ca_file_, cn_only_ca_file_;
};

}  // namespace test_support
