// Time on Windows.
#include "os/time.h"

#include <windows.h>

namespace qelvm::os {

void pause(unsigned milliseconds) { Sleep(milliseconds); }

}  // namespace qelvm::os
