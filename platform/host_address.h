// Name resolution for the cloud client's server address.
//
// ResolveHostAddress gives the first IPv4 address of `host` in dotted decimal
// form ("127.0.0.1"), or "" when the name cannot be resolved (no such name,
// no IPv4 address, no resolver). It blocks the calling thread for as long as
// the system resolver takes; any thread may call it. The result is the
// caller's.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string ResolveHostAddress(std::string_view host);

}  // namespace platform
