// The route table: only listed methods and whole paths match, the typing
// report only for the host, work paths only with a clean identifier and
// the form their method asks for.
#include "cloud/cloud_routes.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using cloud::CloudRoute;

// Runs cloud::match_cloud_route over a table of method and path pairs and compares the route it
// yields with the expected one. The first test passes false for the host flag throughout, so its
// rows hold for a caller that is not the host; the second flips that flag on one path to show that
// it decides there. A query counts as part of the path: "/v2/works?includeDeleted=1" matches,
// "/v2/state?x=1" does not.
TEST(CloudRoutes, MatchesWholePathsAndMethodsOnly) {
  struct Case {
    const char* method;
    std::string path;
    // nullopt demands a refusal, so a route accepted by mistake fails just as a wrong route does.
    std::optional<CloudRoute> route;
  };
  // The length limit is held from both sides: an identifier of 128 characters matches, one of 129
  // does not.
  const Case cases[] = {
      {"POST", "/v2/auth/anonymous", CloudRoute::anonymous_sign_in},
      {"POST", "/v2/auth/email/send", CloudRoute::send_email_code},
      {"POST", "/v2/auth/email/verify", CloudRoute::verify_email_code},
      {"POST", "/v2/auth/logout", CloudRoute::sign_out},
      {"GET", "/v2/auth/devices", CloudRoute::device_list},
      {"GET", "/v2/state", CloudRoute::account_state},
      {"POST", "/v2/brush/open", CloudRoute::open_brush_pack},
      {"POST", "/v2/brush/spend", CloudRoute::spend_ink},
      {"POST", "/v2/daily/claim", CloudRoute::daily_claim},
      {"GET", "/v2/works", CloudRoute::list_works},
      {"GET", "/v2/works?includeDeleted=1", CloudRoute::list_works},
      {"PUT", "/v2/works/w-1_A", CloudRoute::upload_work},
      {"DELETE", "/v2/works/w-1_A", CloudRoute::delete_work},
      {"GET", "/v2/works/w-1_A/blob", CloudRoute::work_image},
      {"PUT", "/v2/works/" + std::string(128, 'x'), CloudRoute::upload_work},
      // Other methods, other spellings, other queries.
      {"GET", "/v2/auth/anonymous", std::nullopt},
      {"post", "/v2/auth/anonymous", std::nullopt},
      {"GET", "/v2/State", std::nullopt},
      {"GET", "/v2/state/", std::nullopt},
      {"GET", "/v2/state?x=1", std::nullopt},
      {"GET", "/v2/works?includeDeleted=0", std::nullopt},
      {"GET", "/v2/works?includeDeleted=1&x=1", std::nullopt},
      {"POST", "/v2/daily/claim?", std::nullopt},
      // Work paths in the wrong form for their method, or a bad identifier.
      {"GET", "/v2/works/w1", std::nullopt},
      {"PUT", "/v2/works/w1/blob", std::nullopt},
      {"DELETE", "/v2/works/w1/blob", std::nullopt},
      {"POST", "/v2/works/w1", std::nullopt},
      {"PUT", "/v2/works/" + std::string(129, 'x'), std::nullopt},
      {"PUT", "/v2/works/w.1", std::nullopt},
      {"PUT", "/v2/works/", std::nullopt},
      {"GET", "/v2/works//blob", std::nullopt},
      {"GET", "/v2/works/a/b/blob", std::nullopt},
      {"PUT", "/v2/works/w1?x=1", std::nullopt},
      {"GET", "/v2/works/w1/blob/blob", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto match = cloud::match_cloud_route(c.method, c.path, false);
    // The match is reduced to its route or to nullopt first, so a missing match is reported with
    // its method and path and is not dereferenced.
    EXPECT_EQ(match ? std::optional(match->route) : std::nullopt, c.route) << c.method << " " << c.path;
  }
  // The identifier is what stands between "/v2/works/" and "/blob", without either.
  EXPECT_EQ(cloud::match_cloud_route("GET", "/v2/works/w-1_A/blob", false)->work_id, "w-1_A");
}

TEST(CloudRoutes, TheTypingReportIsTheHostsOwn) {
  EXPECT_FALSE(cloud::match_cloud_route("POST", "/v2/typing/report", false));
  const auto host = cloud::match_cloud_route("POST", "/v2/typing/report", true);
  ASSERT_TRUE(host);
  EXPECT_EQ(host->route, CloudRoute::typing_report);
  // Being the host does not loosen the method: GET is still refused.
  EXPECT_FALSE(cloud::match_cloud_route("GET", "/v2/typing/report", true));
}

}  // namespace
