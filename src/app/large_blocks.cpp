#include "app/large_blocks.h"

#include <malloc.h>

namespace zuvan {

void give_large_blocks_back() {
  // A fixed threshold also stops the C library from moving it.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

}  // namespace zuvan
