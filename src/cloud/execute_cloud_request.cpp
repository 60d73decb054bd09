/*
 * Runs one cloud request from route match to answer, with the client's cached credentials as the
 * state its steps share. The match comes before the lock, so a request that no route allows
 * neither waits nor causes a file read. The cached credentials then go into preparation, the
 * prepared copy goes to the HTTP call and the reply reader, and what the reader leaves in `store`
 * is saved before the answer is given. A step that fails ends the run with its error string.
 */
#include "cloud/execute_cloud_request.hpp"

#include "cloud/cloud_errors.hpp"
#include "cloud/cloud_http.hpp"
#include "cloud/prepare_cloud_request.hpp"
#include "cloud/read_cloud_reply.hpp"

namespace cloud {
namespace {

using Answer = base::Result<CloudResponse>;

const char* transport_error(const CloudHttpFailure& failure) {
  switch (failure.kind) {
    case CloudHttpFailureKind::offline:
    case CloudHttpFailureKind::timeout:
      return kCloudOffline;
    case CloudHttpFailureKind::invalid_request:
      return kInvalidCloudRequest;
    default:
      return kCloudTransportFailed;
  }
}

// The credentials in the cache, loaded first when none are.
base::Status load_into(CloudClient& client, std::optional<Credentials>& cache) {
  // The cache outlives the request, so the file is read only while the cache is empty. A failed
  // load leaves it empty, and the next request tries again.
  if (cache) return base::Status::success();
  base::Result<Credentials> loaded = load_credentials(client.file);
  if (!loaded) return base::Status::failure(loaded.error());
  cache = std::move(loaded.value());
  return base::Status::success();
}

// Saves `next` and puts it in the cache only once it is stored.
base::Status store(CloudClient& client, std::optional<Credentials>& cache, Credentials next) {
  base::Status saved = save_credentials(client.file, next);
  if (!saved) return saved;
  cache = std::move(next);
  return base::Status::success();
}

}  // namespace

Answer execute_cloud_request(CloudClient& client, const CloudRequest& request, bool host_only) {
  const base::Result<RouteMatch> match = match_cloud_request(request, host_only);
  if (!match) return Answer::failure(match.error());

  // Held until the request is done.
  auto cache = client.credentials.lock();
  if (base::Status loaded = load_into(client, *cache); !loaded) return Answer::failure(loaded.error());
  const base::Result<PreparedRequest> prepared =
      prepare_cloud_request(match.value(), request, **cache, client.config.version);
  if (!prepared) return Answer::failure(prepared.error());

  const OutgoingRequest& out = prepared->out;
  // Points into `prepared`, which must outlive the HTTP call; null stands for an unsigned request.
  const CloudSession* session = prepared->session ? &*prepared->session : nullptr;
  CloudHttpResult result =
      cloud_http_request(client.config, session, request.method, request.path, out.body, out.content_type, out.extra);
  // Only a request that got no reply ends here. A reply with an error status goes on to the
  // reader, which may sign the session out.
  if (auto* failure = std::get_if<CloudHttpFailure>(&result)) return Answer::failure(transport_error(*failure));

  ReadReply read = read_cloud_reply(*prepared, client.config.snapshot_key, std::move(std::get<CloudHttpReply>(result)));
  if (read.store) {
    // When the save fails, the page gets the storage error instead of the reply, and the cache
    // keeps the credentials it had.
    if (base::Status s = store(client, *cache, std::move(*read.store)); !s) return Answer::failure(s.error());
  }
  return std::move(read.answer);
}

}  // namespace cloud
