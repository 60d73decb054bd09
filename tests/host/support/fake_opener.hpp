#pragma once
// A stand-in for the desktop's URL opener: an `xdg-open` script alone on
// PATH that writes, once per run, where its standard streams lead and the
// arguments it was given to a file beside it. PATH is put back when it goes.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/environment_guard.hpp"
#include "support/files.hpp"
#include "support/scratch_folder.hpp"

namespace test_support {

struct OpenerRun {
  std::vector<std::string> streams;  // what fd 0, 1 and 2 lead to
  std::vector<std::string> args;
};

class FakeOpener {
 public:
  FakeOpener() {
    // Three lines for the streams, then each argument ended by a NUL (any
    // other byte may be in one); written aside and renamed when complete,
    // so a reader never sees half a record.
    write_bytes(folder_ / "xdg-open",
                "#!/bin/sh\n"
                "PATH=/usr/bin:/bin\n"
                "out='" +
                    (folder_ / "runs").string() +
                    "'/$$\n"
                    "s0=$(readlink /proc/$$/fd/0); s1=$(readlink /proc/$$/fd/1); s2=$(readlink /proc/$$/fd/2)\n"
                    "{ printf '%s\\n%s\\n%s\\n' \"$s0\" \"$s1\" \"$s2\"\n"
                    "  for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > \"$out.part\"\n"
                    "mv \"$out.part\" \"$out\"\n");
    ::chmod((folder_ / "xdg-open").c_str(), 0700);
    std::filesystem::create_directory(folder_ / "runs");
    environment_.set("PATH", folder_.path().c_str());
  }

  // The finished runs once there are at least `count`, or those there are
  // after `timeout`.
  std::vector<OpenerRun> wait_for_runs(std::size_t count = 1,
                                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      std::vector<OpenerRun> runs = finished_runs();
      if (runs.size() >= count || std::chrono::steady_clock::now() > deadline) return runs;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

 private:
  std::vector<OpenerRun> finished_runs() const {
    std::vector<OpenerRun> runs;
    for (const auto& entry : std::filesystem::directory_iterator(folder_ / "runs"))
      if (entry.path().extension() != ".part") runs.push_back(parse(read_bytes(entry.path())));
    return runs;
  }

  static OpenerRun parse(const std::string& text) {
    OpenerRun run;
    std::size_t at = 0;
    for (int fd = 0; fd < 3; ++fd) {
      const std::size_t end = text.find('\n', at);
      if (end == std::string::npos) return run;
      run.streams.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    for (std::size_t nul; (nul = text.find('\0', at)) != std::string::npos; at = nul + 1)
      run.args.push_back(text.substr(at, nul - at));
    return run;
  }

  ScratchFolder folder_{"marevo-opener"};
  EnvironmentGuard environment_;
};

}  // namespace test_support
