#!/usr/bin/env bash
# The page's tests: type check, unit and component tests (Vitest + jsdom), the production
# build into dist/, and the end-to-end tests of the built page in Chromium.
# Expects node_modules (npm ci) and Debian's chromium; scripts/setup.sh installs both.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "-- type check (svelte-check)"
npx --no-install svelte-check --tsconfig ./tsconfig.json --fail-on-warnings --output human

echo "-- unit and component tests (vitest)"
npx --no-install vitest run

echo "-- build (vite)"
npx --no-install vite build

echo "-- end-to-end tests (chromium)"
node e2e/run.mjs
