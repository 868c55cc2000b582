/*
 * True when the process's effective user id is root's, 0.
 */
#include "platform/user.h"

#include <unistd.h>

namespace platform {

bool RunsAsRoot() { return geteuid() == 0; }

}  // namespace platform
