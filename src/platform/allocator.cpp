/*
 * Raises glibc's mmap and trim thresholds through mallopt for the process.
 */
#include "platform/allocator.h"

#include <malloc.h>

namespace gw::platform {

void KeepLargeBlocksInHeap() {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}

}  // namespace gw::platform
