// Facts about the program as it was built: its name, identifier and version (core/identity.h,
// generated from config/identity.json) and the kind of build.
#pragma once

#include "core/identity.h"

namespace zuvan {

// A development build (assertions on) rather than a release build.
#ifdef NDEBUG
inline constexpr bool kDebugBuild = false;
#else
inline constexpr bool kDebugBuild = true;
#endif

}  // namespace zuvan
