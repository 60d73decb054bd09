#pragma once
// The starter's side of the handover on Linux: a child process and the
// socket its ready sign arrives on.
#include <sys/types.h>

#include "platform/program_handover.hpp"

namespace platform {

// Takes over `sign_fd`; the child is collected once it has ended.
StartedProgram started_program(pid_t child, int sign_fd);

}  // namespace platform
