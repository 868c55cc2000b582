// The resource id of the tool's icon in the Windows programs (given them by
// packaging/windows): the window classes load it by this id, and as the
// program's first icon it is the one the file manager shows. A macro, for
// the resource compiler reads it too.
#pragma once

#define QXTXT_PROGRAM_ICON 1
