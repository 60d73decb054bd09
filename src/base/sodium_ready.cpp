/*
 * A function-local static runs sodium_init once; later calls only recheck the saved result.
 */
#include "base/sodium_ready.hpp"

#include <sodium.h>

#include "base/fatal.hpp"

namespace base {

void ensure_sodium() {
  static const bool ready = ::sodium_init() >= 0;
  if (!ready) fatal("libsodium could not be initialised");
}

}  // namespace base
