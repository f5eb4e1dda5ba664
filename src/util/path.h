// ansiLeadByte() under the name the file manager's room calls it by, until
// that room joins the platform room (src/os/README.md, "Second phase"):
// then this header goes.  The function and its contract are os/text.h's
// isLeadByte.
#pragma once

#include "os/text.h"

namespace qelvm {

inline bool ansiLeadByte(unsigned char byte) { return os::isLeadByte(byte); }

}  // namespace qelvm
