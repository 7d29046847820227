#!/usr/bin/env bash
# Formats the C++ sources with the repository's .clang-format; with --check, only reports
# files that differ and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/args.sh
[ "$*" = --check ] || check_args "scripts/format.sh [--check]" 0 "$@"
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
((${#files[@]})) || exit 0
if [ "${1:-}" = "--check" ]; then
  clang-format --dry-run --Werror "${files[@]}"
else
  clang-format -i "${files[@]}"
fi
