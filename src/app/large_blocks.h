// How the C library's allocator treats large blocks, set once at the start of each program.
#pragma once

namespace zuvan {

// Blocks of a megabyte or more (a video frame, a picture of the page, the reads of a raw
// stream's probe and index, a long request line) are mapped on their own and given back to the
// system as soon as they are freed. Left to itself, the C library raises that threshold to the
// largest block freed so far and from then on carves such blocks out of the heap of the thread
// that asks (one heap per thread, up to eight per core), where they stay once freed for as long
// as the program runs: about 8 MB while playing 720p; in zuvan-headless, 3,000 mixed commands
// took it from 49 to 307 MB and 400 opens of raw streams to 240 MB, of which its live blocks
// were never more than 25 MB. Called before any other thread starts.
void give_large_blocks_back();

}  // namespace zuvan
