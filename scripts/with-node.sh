#!/usr/bin/env bash
# Puts the Node.js that the page's tools run on first on PATH: the one scripts/setup.sh
# installed in .tools/node when the machine's is older than they accept, else the machine's.
#   scripts/with-node.sh COMMAND [ARGS...]   runs COMMAND with it
#   source scripts/with-node.sh              sets PATH in the calling script
# npm and npx are the machine's; they run on the node found first on PATH.
zuvan_node_bin="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/.tools/node/node_modules/.bin"
if [ -x "$zuvan_node_bin/node" ]; then
  export PATH="$zuvan_node_bin:$PATH"
fi
unset zuvan_node_bin

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  # shellcheck source=scripts/args.sh
  source "$(dirname "$0")/args.sh"
  case "${1:-}" in
    "") usage_error "scripts/with-node.sh COMMAND [ARGS...]" ;;
    -*) check_args "scripts/with-node.sh COMMAND [ARGS...]" 0 "$1" ;;
  esac
  exec "$@"
fi
