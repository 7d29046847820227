# shellcheck shell=bash
# Shared by the benchmark scripts (sourced from the repository's root): the reference player,
# the test clips, the virtual display, medians and the table of figures.

# The check of the scripts' arguments (check_args, usage_error, is_count).
source scripts/args.sh

# shellcheck disable=SC2034 # used by the scripts that source this file
bench_media=build/bench-media

# The mpv command line, the reference that the figures are set beside; installed from Debian
# when missing. Nothing of it but its command line is used.
need_reference() {
  command -v mpv >/dev/null && return
  echo "bench: installing the mpv command line as the reference" >&2
  local sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    mpv >/dev/null
}

# The reference's command line as the benchmarks run it: X11 video output in a window of the
# player's default size (1100x650), so that both scale the picture alike. Its sound goes where
# the player's goes (see on_own_display).
# shellcheck disable=SC2034
reference=(mpv --no-config --vo=x11 --geometry=1100x650)

# Runs the rest of the calling script on a virtual display of its own (Xvfb 1600x1000 with a
# window manager, software rendering), so that every machine measures the same path:
#   on_own_display "$@"   (at the top of a script in bench/, run from the repository's root;
#                          returns only on that display)
# Both players also get the same sound output: where no sound server runs, ALSA's default
# device is its null device, which takes the sound and discards it, as a sound card would
# without the noise. Without it each player would try every sound system in turn and play no
# sound, which is neither a user's machine nor the same work on both sides.
on_own_display() {
  if [ -z "${BENCH_ON_DISPLAY:-}" ]; then
    BENCH_ON_DISPLAY=1 exec env -u DISPLAY scripts/with-display.sh bash "bench/$(basename "$0")" "$@"
  fi
  mkdir -p "$bench_media"
  printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$bench_media/null-sound.conf"
  export ALSA_CONFIG_PATH="$PWD/$bench_media/null-sound.conf"
}

# make_clip FILE WIDTH HEIGHT SECONDS KIND [KEY_FRAMES] [RATE]: an H.264 clip at RATE frames per
# second (30 unless given) with AAC sound, made once, with a key frame every KEY_FRAMES frames (x264's 250 by default). Over ffmpeg's moving test picture it has at its centre:
#   startup  a magenta box (a quarter of the width, a third of the height), which the
#            start-up benchmark looks for on screen;
#   patch    a patch of the same size whose left half is flat grey at level 16 + 31 * (frame
#            number modulo 8) and whose right half is lines alternating between that level
#            and its inverse: the playback benchmark reads the frame number from the left half
#            and counts pictures by the changes of both (a field deinterlacer makes two
#            different pictures of each frame out of the lines).
make_clip() {
  local file=$1 width=$2 height=$3 seconds=$4 kind=$5 keys=${6:-250} rate=${7:-30}
  [ -f "$file" ] && return
  mkdir -p "$(dirname "$file")"
  echo "bench: making $file (once)" >&2
  local pw=$(((width / 8) * 2)) ph=$(((height / 6) * 2)) graph level  # even sizes
  local px=$(((width - pw) / 2)) py=$(((height - ph) / 2))
  if [ "$kind" = startup ]; then
    graph="[0:v]drawbox=x=$px:y=$py:w=$pw:h=$ph:color=0xFF00FF:t=fill[v]"
  else
    level='16+31*mod(N,8)'
    graph="color=c=black:s=$((pw / 2))x$ph:r=$rate:d=$seconds,format=yuv420p,"
    graph+="geq=lum='$level':cb=128:cr=128[flat];"
    graph+="color=c=black:s=$((pw / 2))x$ph:r=$rate:d=$seconds,format=yuv420p,"
    graph+="geq=lum='if(mod(Y,2),249-($level),$level)':cb=128:cr=128[lines];"
    graph+="[0:v][flat]overlay=x=$px:y=${py}[a];[a][lines]overlay=x=$((px + pw / 2)):y=${py}[v]"
  fi
  local part
  part=$(made_part "$file")
  ffmpeg -nostdin -loglevel error -y \
    -f lavfi -i "testsrc2=size=${width}x$height:rate=$rate:duration=$seconds" \
    -f lavfi -i "sine=frequency=440:duration=$seconds" \
    -filter_complex "$graph" -map '[v]' -map 1:a \
    -c:v libx264 -preset veryfast -crf 18 -g "$keys" -pix_fmt yuv420p -c:a aac -shortest "$part"
  mv -f "$part" "$file"
}

# made_part FILE: a new empty file beside FILE, with FILE's extension, for this run alone to
# write FILE's contents into before it is renamed to FILE: two benchmarks that make the same
# file at once each write their own, and the file appears whole under its name.
made_part() {
  local part
  part=$(mktemp --tmpdir="$(dirname "$1")" --suffix=".${1##*.}" "$(basename "$1").XXXXXX")
  # The mode a new file gets, not mktemp's owner-only one.
  chmod "$(umask -S | tr -d x)" "$part"
  echo "$part"
}

# drop_from_cache FILE...: the files' pages leave the page cache (their changes written
# first), so that the next read of them comes from the disk; the rest of the cache stays.
drop_from_cache() {
  local file
  sync -- "$@"
  for file in "$@"; do dd if="$file" iflag=nocache count=0 status=none; done
}

# The median of the numbers given ("-" when there are none).
median() {
  if [ $# -eq 0 ]; then
    echo -
    return
  fi
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    if (NR % 2) print v[(NR + 1) / 2]; else printf "%g\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# The header of the table every benchmark prints, with the date and the machine's load; with
# "rounds", a last column gives the ratio of each round (see table_row).
table_header() {
  printf '%s, %s CPUs, load average %s (a shared machine)\n\n' "$(date -u '+%Y-%m-%d %H:%M UTC')" \
    "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
  if [ "${1:-}" = rounds ]; then
    echo "| measure | zuvan | reference | ratio | ratio by round |"
    echo "| --- | --- | --- | --- | --- |"
  else
    echo "| measure | zuvan | reference | ratio |"
    echo "| --- | --- | --- | --- |"
  fi
}

# round_ratios "ZUVAN..." "REFERENCE...": Zuvan's figure over the reference's in each round
# (the two lists hold one figure a round, in the same order; "-" for a round without one),
# separated by spaces; a round without both figures gives "-".
round_ratios() {
  awk -v z="$1" -v r="$2" 'BEGIN {
    n = split(z, zs, " "); split(r, rs, " ")
    for (i = 1; i <= n; i++) {
      if (zs[i] ~ /^[0-9.]+$/ && rs[i] ~ /^[0-9.]+$/ && rs[i] > 0) v = sprintf("%.2f", zs[i] / rs[i])
      else v = "-"
      printf "%s%s", (i > 1 ? " " : ""), v
    }
    print "" }'
}

# table_row MEASURE ZUVAN REFERENCE [RATIOS]: one row, with Zuvan's figure over the
# reference's. With RATIOS (from round_ratios, for a table with "rounds"), the ratio is the
# median of the rounds' ratios, and the rounds' ratios follow it: the two sides of a round ran
# one right after the other, on the same load.
table_row() {
  local ratio
  if [ $# -ge 4 ]; then
    # shellcheck disable=SC2046
    ratio=$(median $(printf '%s\n' $4 | grep -v '^-$'))
    [ "$ratio" = - ] || ratio=$(printf '%.2fx' "$ratio")
    printf '| %s | %s | %s | %s | %s |\n' "$1" "$2" "$3" "$ratio" "$4"
    return
  fi
  ratio=$(awk -v z="$2" -v r="$3" 'BEGIN {
    if (z ~ /^[0-9.]+$/ && r ~ /^[0-9.]+$/ && r > 0) printf "%.2fx", z / r; else print "-" }')
  printf '| %s | %s | %s | %s |\n' "$1" "$2" "$3" "$ratio"
}

# key_by_round NAME KEY: for a benchmark whose runs each write "key value" lines into
# $out/NAME-ROUND, the figure KEY of each of the $runs rounds' run of NAME, separated by
# spaces; "-" for a round without it.
# shellcheck disable=SC2154 # $runs and $out are the calling script's
key_by_round() {
  local run value values=()
  for run in $(seq "$runs"); do
    value=$(sed -n "s/^$2 //p" "$out/$1-$run" 2>/dev/null | head -n 1) || true
    values+=("${value:--}")
  done
  echo "${values[*]}"
}

# key_figure NAME KEY: the median of key_by_round's figures.
key_figure() {
  # shellcheck disable=SC2046
  median $(key_by_round "$1" "$2" | tr ' ' '\n' | grep -v '^-$')
}

# first_side RUN: which side goes first in round RUN ("zuvan" in odd rounds, "reference" in
# even ones), so that neither side always meets the machine as the other left it.
first_side() {
  if [ $(($1 % 2)) -eq 1 ]; then echo zuvan; else echo reference; fi
}

# sides_in_turn RUN SIDE...: the sides in the order they run in round RUN, on one line: as
# given in the rounds where zuvan goes first (first_side), reversed in the others.
#   read -r -a sides <<<"$(sides_in_turn "$run" zuvan reference)"
sides_in_turn() {
  local first side
  first=$(first_side "$1")
  shift
  local -a order=()
  for side in "$@"; do
    if [ "$first" = zuvan ]; then order+=("$side"); else order=("$side" "${order[@]}"); fi
  done
  echo "${order[@]}"
}
