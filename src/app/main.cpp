// Zuvan: the media player with its window.
#include "app/run.h"

int main(int argc, char** argv) {
  zuvan::run(argc, argv);
}
