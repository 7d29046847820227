/*
 * Looks up built-in rows by name in the constant table and collects every row's name into a set,
 * which can serve as a shell's allowed list.
 */
#include "bridge/shell_builtins.h"

#include <algorithm>

namespace zuvan::bridge {

const BuiltinRow* find_builtin(std::string_view name) {
  const auto it = std::ranges::find(kShellBuiltins, name, &BuiltinRow::name);
  return it == kShellBuiltins.end() ? nullptr : &*it;
}

std::set<std::string> shell_builtin_names() {
  std::set<std::string> names;
  for (const BuiltinRow& row : kShellBuiltins)
    names.emplace(row.name);
  return names;
}

}  // namespace zuvan::bridge
