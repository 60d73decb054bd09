#include "catlink/wallet.hpp"

namespace catlink {

// Placeholder until the wallet is built.
base::Status credit_typing_copper(const std::filesystem::path&, std::uint64_t, std::uint64_t) {
  return base::Status::success();
}

}  // namespace catlink
