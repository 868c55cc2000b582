// The releases the self-update must refuse, the same for the end-to-end test
// of every front end: each is published as version 2 of qxtxt, with one of
// the probe's signatures that qxtxt_sign_release made at build time.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace update_test {

struct RefusedRelease {
  const char* what;
  std::filesystem::path program;
  const char* signature;
};

// Writes a copy of `probe` with one byte changed to `tampered` and lists the
// releases: that copy with the probe's own signature, the probe signed with a
// key the program does not know, and an old release (signed as 1.5) offered
// again as new.
inline std::vector<RefusedRelease> RefusedReleases(const std::filesystem::path& probe,
                                                   const std::filesystem::path& tampered) {
  std::ifstream in(probe, std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  bytes[bytes.size() / 2] ^= 1;
  std::ofstream(tampered, std::ios::binary) << bytes;
  return {
      {"a tampered program", tampered, "probe-v2.sig"},
      {"a key the program does not know", probe, "probe-stranger.sig"},
      {"an old release offered again as new", probe, "probe-v1.5.sig"},
  };
}

}  // namespace update_test
