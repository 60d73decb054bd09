#include "cloud/cloud_commands.hpp"

#include <memory>
#include <string>
#include <utility>

#include "cloud/cloud_errors.hpp"
#include "cloud/execute_cloud_request.hpp"
#include "shell/invoke.hpp"

namespace cloud {
namespace {

base::Result<base::Json> available(commands::CommandCall& call) {
  return base::Json(cloud_available(call.app.state<CloudBridge>()));
}

void request_command(commands::CommandCall& call, const shell::Reply& reply) {
  std::optional<CloudRequest> request = call.args.record<CloudRequest>("request", read_cloud_request);
  if (call.args.failed()) return reply.reject(call.args.error());
  run_cloud_request(call.app.state<CloudBridge>(), std::move(*request), reply);
}

void claim_daily_command(commands::CommandCall& call, const shell::Reply& reply) {
  std::optional<std::string> expected = call.args.string("expectedAccountId");
  std::optional<std::string> request_id = call.args.string("requestId");
  if (call.args.failed()) return reply.reject(call.args.error());
  CloudRequest request;
  request.method = "POST";
  request.path = "/v2/daily/claim";
  request.session = SessionRequirement::required;
  request.expected_account_id = std::move(expected);
  base::Json body = base::Json::object();
  body["requestId"] = std::move(*request_id);
  request.body = std::move(body);
  run_cloud_request(call.app.state<CloudBridge>(), std::move(request), reply);
}

}  // namespace

void run_cloud_request(CloudBridge& bridge, CloudRequest request, const shell::Reply& reply) {
  std::shared_ptr<CloudClient> client = bridge.client;
  if (!client) return reply.reject(kCloudDisabled);
  // The job holds the client: one let go at exit may outlive the bridge's
  // hold on it. A job dropped at exit answers its call as its reply goes
  // away.
  const bool queued = client->worker.submit([client, request = std::move(request), reply] {
    base::Result<CloudResponse> result = execute_cloud_request(*client, request, false);
    if (result)
      reply.resolve(cloud_response_json(result.value()));
    else
      reply.reject(result.error());
  });
  // A call that comes while the exit stops the worker is answered as the
  // calls it dropped are.
  if (!queued) reply.reject(client->worker.stopping() ? std::string(shell::kQuittingError) : kCloudRequestFailed);
}

void register_cloud_commands(commands::CommandRegistry& registry) {
  registry.add("cloud_available", available);
  registry.add_deferred("cloud_request", request_command);
  registry.add_deferred("cloud_claim_daily", claim_daily_command);
}

}  // namespace cloud
