// The public release key built into the program: the key whose signatures the
// self-update accepts (release_signature.h). It is a build setting
// (QXTXT_RELEASE_PUBLIC_KEY, Base64 of the key's DER SubjectPublicKeyInfo);
// "" in a build without one, which then installs no update at all. The
// value lives in a library of its own (release_key) so that the tests can
// link programs with a key of their own instead (test_release_key).
#pragma once

#include <string_view>

namespace update {

std::string_view ReleasePublicKey();

}  // namespace update
