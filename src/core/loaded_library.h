// Libraries loaded at run time (dlopen): the loader's reason for a failure, and the lookup of a
// library's entry points from one table that names each of them once.
#pragma once

#include <dlfcn.h>

#include <initializer_list>
#include <optional>
#include <string>

namespace zuvan {

// The loader's reason for its last failure, or `fallback` when it gave none.
std::string loader_reason(const char* fallback);

// One entry point of a library: its name, written once, and the function pointer that takes its
// address.
struct LibrarySymbol {
  const char* name;
  void* slot;
  void (*store)(void* slot, void* address);
};

template <class Fn>
LibrarySymbol library_symbol(const char* name, Fn& slot) {
  return {name, &slot, [](void* into, void* address) {
            *static_cast<Fn*>(into) = reinterpret_cast<Fn>(address);
          }};
}

// The first entry point a library lacks, with the loader's reason.
struct MissingSymbol {
  std::string name;
  std::string reason;
};

// Looks the entry points up in `library` in their order, each into its slot, and stops at the
// first the library lacks: none when every one was found.
std::optional<MissingSymbol> resolve_symbols(void* library,
                                             std::initializer_list<LibrarySymbol> symbols);

}  // namespace zuvan
