// Libraries loaded at run time (dlopen): the loader's reason for a failure, and the typed
// lookup of a name in a loaded library.
#pragma once

#include <dlfcn.h>

#include <string>

namespace zuvan {

// The loader's reason for its last failure, or `fallback` when it gave none.
std::string loader_reason(const char* fallback);

// Looks `name` up in `library` into `slot`; false, with the loader's reason pending for
// loader_reason, when the library has no such name.
template <class Fn>
bool resolve_symbol(void* library, const char* name, Fn& slot) {
  ::dlerror();
  void* symbol = ::dlsym(library, name);
  if (symbol == nullptr) return false;
  slot = reinterpret_cast<Fn>(symbol);
  return true;
}

}  // namespace zuvan
