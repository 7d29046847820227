/*
 * Parses semantic version text, builds the application context from built-in constants, joins the
 * policy map into header text, and runs a function on a thread with a chosen stack size.
 */
#include "app/app_context.h"

#include <pthread.h>

#include "bridge/shell_builtins.h"
#include "core/build.h"
#include "core/numbers.h"
#include "core/system_error.h"

namespace zuvan {

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion v;
  std::string_view core = text;
  // The build part is split at the first '+' and the pre-release at the first '-' of what is left.
  // For example, "1.2.3-rc.1+b5" gives build "b5", pre_release "rc.1" and core "1.2.3".
  if (const auto plus = core.find('+'); plus != std::string_view::npos) {
    v.build = std::string(core.substr(plus + 1));
    core = core.substr(0, plus);
  }
  if (const auto dash = core.find('-'); dash != std::string_view::npos) {
    v.pre_release = std::string(core.substr(dash + 1));
    core = core.substr(0, dash);
  }
  unsigned* parts[3] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    // The third part takes the rest of core, so "1.2" fails at the second part for want of a dot.
    const auto dot = i < 2 ? core.find('.') : core.size();
    if (dot == std::string_view::npos) return error("not a semantic version: " + std::string(text));
    const std::string_view digits = core.substr(0, dot);
    const auto n = numbers::parse_int(digits);
    // Digits only: signs, spaces and a fourth ".4" left inside the third part are rejected, as are
    // empty parts ("1..3") and values above 32 bits. Leading zeros pass.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos || !n ||
        *n > 0xFFFFFFFF) {
      return error("not a semantic version: " + std::string(text));
    }
    *parts[i] = static_cast<unsigned>(*n);
    core = i < 2 ? core.substr(dot + 1) : std::string_view();
  }
  return v;
}

AppContext create_app_context() {
  AppContext c;
  c.config.product_name = kProductName;
  c.config.version = kAppVersion;
  c.config.identifier = kAppIdentifier;
  // The page talks to the native side through script messages, not through any address.
  const std::string connect = "'self' ipc:";
  c.config.csp = {
      {"base-uri", "'self'"},
      {"connect-src", connect},
      {"default-src", connect},
      {"font-src", "'self' data:"},
      {"form-action", "'none'"},
      {"frame-src", "'none'"},
      {"img-src", "'self' data:"},
      {"media-src", "'none'"},
      {"object-src", "'none'"},
      {"script-src", "'self'"},
      {"style-src", "'self' 'unsafe-inline'"},
  };
  c.config.csp_exceptions = {"style-src"};
  c.config.dev_address = "http://localhost:5174/";

  c.package.name = kProductName;
  // Relies on kAppVersion parsing, since the result is dereferenced as it stands.
  c.package.version = *parse_semantic_version(c.config.version);
  c.package.authors = "Brenic";
  c.package.description = "A fast, light media player with a built-in editor.";
  c.package.internal_name = "zuvan";

  c.main_capability = bridge::shell_builtin_names();
  return c;
}

std::string content_security_policy(const AppConfig& config) {
  std::string text;
  // std::map iterates in key order, so the directives come out sorted by name. An empty map gives
  // "".
  for (const auto& [directive, sources] : config.csp) {
    if (!text.empty()) text += "; ";
    text += directive + " " + sources;
  }
  return text;
}

namespace {

struct StackRun {
  void (*work)(void*);
  void* argument;
};

void* run_stack_thread(void* arg) {
  auto* run = static_cast<StackRun*>(arg);
  run->work(run->argument);
  return nullptr;
}

}  // namespace

Status run_with_stack(std::size_t stack_bytes, void (*work)(void*), void* argument) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stack_bytes);
  // run lives on this stack frame. The join below keeps it alive for as long as the thread uses
  // it.
  StackRun run{work, argument};
  pthread_t thread;
  const int err = pthread_create(&thread, &attr, run_stack_thread, &run);
  pthread_attr_destroy(&attr);
  if (err != 0) return error(system_error_text(err));
  pthread_join(thread, nullptr);
  // The Status reports only thread creation, because work returns nothing.
  return {};
}

}  // namespace zuvan
