#pragma once
// The ink rules read the catalog module start-up hands them; tests and
// benchmarks hand over the embedded one the same way, once per process.
#include <mutex>

#include "app/embedded_text.hpp"
#include "economy/brush_vault/ink_rules.hpp"

namespace test_support {

inline void provide_embedded_ink_catalog() {
  static std::once_flag once;
  std::call_once(once,
                 [] { brush_vault::provide_ink_catalog_module(app::embedded_text(brush_vault::kInkCatalogAsset)); });
}

}  // namespace test_support
