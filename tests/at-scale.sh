#!/usr/bin/env bash
# Runs a real-window test program as a HiDPI desktop shows it: the windows at SCALE times their
# size (GDK_SCALE) and their text at DPI_SCALE of the display's DPI (GDK_DPI_SCALE), on a
# virtual display of its own sized for that scale (scripts/with-display.sh), whatever display
# the caller has. Listing the program's tests opens no window: that runs as it is.
#   tests/at-scale.sh SCALE DPI_SCALE PROGRAM [ARGS...]
set -euo pipefail
[ $# -ge 3 ] || {
  echo "usage: tests/at-scale.sh SCALE DPI_SCALE PROGRAM [ARGS...]" >&2
  exit 2
}
scale=$1 dpi_scale=$2
shift 2
for arg in "$@"; do
  [ "$arg" = --gtest_list_tests ] && exec "$@"
done
exec env -u DISPLAY GDK_SCALE="$scale" GDK_DPI_SCALE="$dpi_scale" \
  "$(dirname "$0")/../scripts/with-display.sh" "$@"
