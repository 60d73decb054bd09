/*
 * Runs app::start_app on the arguments after argv[0]; its answer becomes the exit status.
 */
#include <string>
#include <vector>

#include "app/start_app.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return app::start_app(args);
}
