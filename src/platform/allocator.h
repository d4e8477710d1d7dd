#pragma once
// Process-wide memory settings for programs that handle whole pages as strings.

namespace gw::platform {

// Keeps blocks of up to 32 MB in the heap instead of giving each its own mapping, and stops
// glibc from handing freed memory back at once. Pages of a few hundred KB are copied many
// times per article; with the defaults every copy faults fresh pages in, which doubled the
// article step's time. Called once at the start of main.
void KeepLargeBlocksInHeap();

}  // namespace gw::platform
