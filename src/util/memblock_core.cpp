// The largest block (see memblock_core.h).
#include "util/memblock_core.h"

namespace qelvm {

os::Block allocLargest(VMWord *size) {
  for (VMWord n = kLargestBlock; n >= kLargestStep; n -= kLargestStep) {
    if (os::Block block = os::allocBlock(n)) {
      *size = n;
      return block;
    }
  }
  *size = 0;
  return nullptr;
}

}  // namespace qelvm
