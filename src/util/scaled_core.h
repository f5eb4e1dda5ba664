// Saturating 16-bit scaled arithmetic (platform-free).  The saturated range
// is symmetric, -32767 .. 32767: -32768 is never produced by saturation.
#pragma once

#include "qelvm32.h"

namespace qelvm {

// a + b + c, saturated.
VMShort addSaturated(VMShort a, VMShort b, VMShort c);

// (|a*b| + bias) / |c|, truncated, capped at 32767 (no lower cap), negated
// when exactly one of c and a*b is negative.  A c of 0 counts as an
// infinitely small divisor: 32767 with the sign of a*b (0 when the dividend
// is 0).
VMShort scaleDivide(VMShort a, VMShort b, VMShort c, VMShort bias);

// a*b / c rounded to nearest (halves away from zero), plus z; the sum
// saturated into *result.  Returns 0 in range, 1 clamped to 32767, -1
// clamped to -32767.  The product is exact for every a and b (it is formed
// in 64 bits); a c of 0 saturates toward the sign of a*b (0 when it is 0).
VMShort scaleDivideRound(VMLong a, VMShort b, VMShort c, VMShort z, VMShort *result);

}  // namespace qelvm
