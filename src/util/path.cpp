// The Windows side of the path helpers.
#include "util/path.h"

#include <windows.h>

namespace qelvm {

bool ansiLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte) != FALSE; }

}  // namespace qelvm
