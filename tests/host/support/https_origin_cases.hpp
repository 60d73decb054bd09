// The https origins the program's rules take or refuse, with the host and
// port each taken one names: the origin parser and the cloud configuration
// are checked against the same table.
#pragma once

#include <cstdint>

namespace test_support {

struct HttpsOriginCase {
  const char* origin;
  const char* host;  // nullptr: refused
  std::uint16_t port;
};

inline constexpr HttpsOriginCase kHttpsOriginCases[] = {
    {"https://cloud.example", "cloud.example", 443},
    {"https://cloud.example:8443", "cloud.example", 8443},
    {"https://127.0.0.1:1", "127.0.0.1", 1},
    {"https://a:65535", "a", 65535},
    {"https://Cloud-1.Example", "Cloud-1.Example", 443},
    {"http://cloud.example", nullptr, 0},
    {"HTTPS://cloud.example", nullptr, 0},
    {"https://", nullptr, 0},
    {"https://:443", nullptr, 0},
    {"https://cloud.example/", nullptr, 0},
    {"https://cloud.example/v2", nullptr, 0},
    {"https://cloud.example?x", nullptr, 0},
    {"https://user@cloud.example", nullptr, 0},
    {"https://cloud.example:", nullptr, 0},
    {"https://cloud.example:0", nullptr, 0},
    {"https://cloud.example:65536", nullptr, 0},
    {"https://cloud.example:0443", nullptr, 0},
    {"https://cloud.example:44a", nullptr, 0},
    {"https://cloud.example:1:2", nullptr, 0},
    {"https://-cloud.example", nullptr, 0},
    {"https://cloud.example.", nullptr, 0},
    {"https://[::1]:443", nullptr, 0},
    {"https://clo ud.example", nullptr, 0},
    {"https://caf\xc3\xa9.example", nullptr, 0},
};

}  // namespace test_support
