// Names and paths: the room of a native path.
#pragma once

#include "qelvm32.h"

namespace qelvm::fm {

// Room of a native path with its zero.
inline constexpr unsigned kPathRoom = 260;

}  // namespace qelvm::fm
