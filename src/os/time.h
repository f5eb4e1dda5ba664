// Time: waiting.
#pragma once

namespace qelvm::os {

// Waits at least `milliseconds` ms.  Windows ends the wait at a tick of
// the system timer, 15.6 ms apart at its default resolution, so a short
// wait can last up to a tick longer; Wine waits about the time asked.
void pause(unsigned milliseconds);

}  // namespace qelvm::os
