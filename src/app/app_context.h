// The application context: identity and version, the page's security policy and the shell
// built-ins the page may call; the setup step fills the shell's record from it. Everything is
// built in (the identity from core/build.h); nothing is read from disk or the environment.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace zuvan {

struct SemanticVersion {
  unsigned major = 0, minor = 0, patch = 0;
  std::string pre_release;
  std::string build;

  bool operator==(const SemanticVersion&) const = default;
};

// "1.2.3", "1.2.3-rc.1", "1.2.3+build5".
Result<SemanticVersion> parse_semantic_version(std::string_view text);

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  // Directive name -> its sources, separated by single spaces.
  std::map<std::string, std::string> csp;
  // Directives sent exactly as written: the shell adds no sources of its own to them.
  std::set<std::string> csp_exceptions;
  std::string dev_address;
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string internal_name;
};

struct AppContext {
  AppConfig config;
  PackageInfo package;
  // The shell built-ins that the page of the window "main" may call: every one the window
  // answers (bridge/shell_builtins.h).
  std::set<std::string> main_capability;
};

AppContext create_app_context();

// The policy as the header sends it: the directives in name order, "; " between them.
std::string content_security_policy(const AppConfig& config);

// Runs `work` on a thread with a stack of `stack_bytes` and waits for it. Fails when the
// thread cannot be created.
Status run_with_stack(std::size_t stack_bytes, void (*work)(void*), void* argument);

inline constexpr std::size_t kContextThreadStack = 8 << 20;

}  // namespace zuvan
