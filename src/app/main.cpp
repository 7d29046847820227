// Zuvan: the media player with its window.
#include <malloc.h>

#include "app/run.h"

int main(int argc, char** argv) {
  // Blocks of a megabyte or more (a video frame, a picture of the page) are mapped on their
  // own and given back to the system as soon as they are freed. Left to itself, the C library
  // raises that threshold to the largest block freed so far and from then on keeps such blocks
  // in its heaps once freed, for as long as the program runs (about 8 MB while playing 720p).
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  zuvan::run(argc, argv);
}
