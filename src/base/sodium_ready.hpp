#pragma once
// libsodium's initialisation, run once before the first use.

namespace base {

// libsodium's own initialisation is idempotent and thread-safe; a library
// that cannot start ends the process.
void ensure_sodium();

}  // namespace base
