// Start-up registry script: imports the script beside the host's
// executable (HOST.EXE -> HOSTreg.txt) into the registry.  Called once at
// process attach; silent, never fails.
#pragma once

namespace qelvm {

void importStartupRegScript();

}  // namespace qelvm
