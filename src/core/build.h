// Facts about how the program was built.
#pragma once

namespace zuvan {

// A development build (assertions on) rather than a release build.
#ifdef NDEBUG
inline constexpr bool kDebugBuild = false;
#else
inline constexpr bool kDebugBuild = true;
#endif

}  // namespace zuvan
