// Every test process starts with the embedded ink catalog handed over.
#include <gtest/gtest.h>

#include "support/ink_catalog.hpp"

namespace {

class EmbeddedInkCatalog : public ::testing::Environment {
 public:
  void SetUp() override { test_support::provide_embedded_ink_catalog(); }
};

[[maybe_unused]] const ::testing::Environment* const kEmbeddedInkCatalog =
    ::testing::AddGlobalTestEnvironment(new EmbeddedInkCatalog);

}  // namespace
