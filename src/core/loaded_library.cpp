/*
 * Reads the loader's error text, and fills each table slot with its symbol's address in table
 * order, stopping at the first lookup that returns null.
 */
#include "core/loaded_library.h"

#include "core/utf8.h"

namespace zuvan {

std::string loader_reason(const char* fallback) {
  const char* reason = ::dlerror();
  return reason != nullptr ? utf8::to_valid(reason) : std::string(fallback);
}

std::optional<MissingSymbol> resolve_symbols(void* library,
                                             std::initializer_list<LibrarySymbol> symbols) {
  for (const LibrarySymbol& symbol : symbols) {
    ::dlerror();
    // The dlerror call just before clears any older error, so the reason reported belongs to this
    // lookup.
    void* address = ::dlsym(library, symbol.name);
    if (address == nullptr) {
      return MissingSymbol{symbol.name,
                           loader_reason("dlsym failed, but system did not report the error")};
    }
    symbol.store(symbol.slot, address);
  }
  return std::nullopt;
}

}  // namespace zuvan
