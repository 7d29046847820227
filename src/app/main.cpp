// Zuvan: the media player with its window.
#include "app/large_blocks.h"
#include "app/run.h"

int main(int argc, char** argv) {
  zuvan::give_large_blocks_back();
  zuvan::run(argc, argv);
}
