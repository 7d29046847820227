/*
 * Checks loading of the playback library: a real load whose instance takes options before it is
 * initialised, the two places searched in order, the error text for each way a load fails, and a
 * second load after an initialised instance is dropped without an explicit destroy. FAKE_MPV_V1
 * and FAKE_MPV_PARTIAL are library paths given as macros for the failure cases.
 */
#include "engine/engine_api.h"

#include <gtest/gtest.h>

#include "engine/engine_calls.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

TEST(LoadEngine, TheSystemLibraryLoadsWithClientApi2) {
  auto api = load_engine(kEngineLibraryName);
  ASSERT_TRUE(api.ok()) << api.error();
  // A non-null event-wait handle shows the load produced an instance, not only an opened library.
  EXPECT_NE((*api)->handle_for_event_wait(), nullptr);
  // The instance accepts options before it is initialised.
  EXPECT_TRUE(engine_set_option(**api, "vo", "null").ok());
}

TEST(LoadEngine, CandidatesAreBesideTheProgramThenTheSystem) {
  const auto candidates = libmpv_candidates();
  // Exactly two candidates: an absolute path ending in the library's file name, then the bare
  // name, which the dynamic loader resolves through its own search.
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates[0].filename(), "libmpv.so.2");
  EXPECT_TRUE(candidates[0].is_absolute());
  EXPECT_EQ(candidates[1], std::filesystem::path("libmpv.so.2"));
}

TEST(LoadEngine, FailureTexts) {
  testing::TempDir tmp;
  const auto text_file = tmp / "libmpv.so.2";
  testing::write_file(text_file, "not a library\n");
  struct Case {
    std::filesystem::path path;
    std::string prefix;  // the text starts with this
    std::string contains;
  };
  // Each case checks a prefix naming what failed and a piece of the loader's own text; the version
  // case leaves contains empty, and find of an empty string matches at 0.
  const Case cases[] = {
      {text_file, "could not load " + text_file.string() + ": ", "libmpv.so.2"},
      {tmp / "missing.so", "could not load " + (tmp / "missing.so").string() + ": ",
       "No such file or directory"},
      {FAKE_MPV_V1, "unsupported libmpv API version 1.109 (need 2.x)", ""},
      {FAKE_MPV_PARTIAL,
       "libmpv is missing mpv_observe_property: ", "undefined symbol: mpv_observe_property"},
  };
  for (const auto& c : cases) {
    const auto api = load_engine(c.path);
    ASSERT_FALSE(api.ok()) << c.path;
    EXPECT_TRUE(api.error().starts_with(c.prefix)) << api.error();
    EXPECT_NE(api.error().find(c.contains), std::string::npos) << api.error();
    // Only the first missing entry point is named.
    EXPECT_EQ(api.error().find("mpv_free"), std::string::npos) << api.error();
  }
  // The version failure carries no loader text after it, so its whole text is compared.
  EXPECT_EQ(load_engine(FAKE_MPV_V1).error(), "unsupported libmpv API version 1.109 (need 2.x)");
}

// The instance is initialised and then only dropped at scope end, with no destroy() call.
TEST(LoadEngine, DroppingAnInstanceThatWasNeverDestroyedIsSafe) {
  // The instance is destroyed and the library stays loaded, so a second load and its calls
  // still work.
  {
    auto api = load_engine(kEngineLibraryName);
    ASSERT_TRUE(api.ok());
    ASSERT_TRUE(engine_set_option(**api, "vo", "null").ok());
    ASSERT_TRUE(engine_initialize(**api).ok());
  }
  auto again = load_engine(kEngineLibraryName);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_TRUE(engine_set_option(**again, "vo", "null").ok());
}

}  // namespace
}  // namespace zuvan
