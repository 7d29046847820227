// Where the engine draws the video: the window's video surface. The engine renders through
// its render API; the surface connects that renderer once the engine is initialised.
#pragma once

#include "core/result.h"

namespace zuvan {

class EngineApi;

class VideoSurface {
 public:
  virtual ~VideoSurface() = default;
  // Connects the engine's renderer to the surface, right after the engine was initialised.
  virtual Status attach(EngineApi& engine) = 0;
};

}  // namespace zuvan
