#!/usr/bin/env bash
# The page's tests: type check, unit and component tests (Vitest + jsdom), the production
# build into dist/, and the end-to-end tests of the built page in Chromium.
# Expects node_modules (npm ci) and Debian's chromium, which `scripts/setup.sh --tests` installs,
# and the native build's headless program (scripts/test.sh builds it before it runs this).
#   web/scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/args.sh
source ../scripts/args.sh
check_args "web/scripts/test.sh" 0 "$@"
# The Node.js that setup installed for the page's tools, where the machine's is too old.
# shellcheck source=scripts/with-node.sh
source ../scripts/with-node.sh

echo "-- type check (svelte-check)"
npx --no-install svelte-check --tsconfig ./tsconfig.json --fail-on-warnings --output human

# Some unit tests ask the native headless program itself (tests/support/headless.mjs): the one
# the native build leaves in build/, unless ZUVAN_HEADLESS names another.
export ZUVAN_HEADLESS="${ZUVAN_HEADLESS:-$(cd .. && pwd)/build/src/zuvan-headless}"

echo "-- unit and component tests (vitest)"
npx --no-install vitest run

echo "-- build (vite)"
npx --no-install vite build

echo "-- end-to-end tests (chromium)"
# Chromium writes its crash reporter's settings and GTK's settings cache into the home of whoever
# runs it: it gets a home of its own, removed after the tests.
e2e_home=$(mktemp -d "${TMPDIR:-/tmp}/zuvan-e2e-home-XXXXXX")
trap 'rm -rf "$e2e_home"' EXIT
HOME="$e2e_home" XDG_CONFIG_HOME="$e2e_home/.config" XDG_CACHE_HOME="$e2e_home/.cache" \
  XDG_DATA_HOME="$e2e_home/.local/share" XDG_STATE_HOME="$e2e_home/.local/state" node e2e/run.mjs
