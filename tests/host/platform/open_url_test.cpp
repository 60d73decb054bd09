// Handing a URL to the desktop's opener: one argument, no shell, nothing of
// ours on its standard streams.
#include "platform/open_url.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_opener.hpp"

namespace {

TEST(OpenUrl, TheOpenerGetsTheUrlAsItsOnlyArgumentAndNullStreams) {
  test_support::FakeOpener opener;
  // Text a shell would split, expand or run stays one argument as it is.
  const std::string url = "https://svc.test/a b;$(touch x)`id`*'\"|>y";
  ASSERT_TRUE(platform::open_url(url).ok());
  const auto runs = opener.wait_for_runs();
  ASSERT_EQ(runs.size(), 1u) << "the opener never wrote its record";
  EXPECT_EQ(runs[0].args, std::vector<std::string>{url});
  EXPECT_EQ(runs[0].streams, (std::vector<std::string>{"/dev/null", "/dev/null", "/dev/null"}));
}

}  // namespace
