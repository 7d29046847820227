#!/usr/bin/env bash
# Save times of the editor beside the plain commands that do the same work. Each save is driven
# through zuvan-headless as the page drives it (bench/headless_edit.cpp: the page's questions
# first, then edit_export) and timed as the user waits for it, from the first question to the
# job's final event; beside it the plain ffmpeg command with the same output options, that
# command followed by a flush of its outputs to the disk (sync, as every save flushes its result
# before it names it), and cat of the same bytes (what the disk alone costs). Each save is measured twice: with the files
# it reads in the page cache (as after a recent read), and with them evicted from it before
# every run (read from the disk). Medians of five rounds in which the sides take turns, the
# side that goes first changing from round to round; the ratio is the median of the rounds'
# ratios.
#   bench/edit.sh [SIZE]
# BENCH_SAVES names the saves to measure (of "one three remove2 remove10 remove100 mute sound
# split join3 join100 gif clip"; all but remove100 by default), BENCH_RUNS the rounds (5),
# BENCH_HEADLESS another copy of zuvan-headless to measure (an earlier build, for a before and
# after).
# SIZE is the source of the stretch, mute, sound and split saves: 1G (default, about 1 GB,
# 400 s of 1080p30), 100M (about 100 MB, 40 s) or 10M (about 10 MB, the first 4 s of the
# 100 MB source). "removeN" removes N stretches spread evenly over the source, each a quarter
# of the time between two of them (the plan moves their ends to key frames, every 2 s). The joins take three sources of about 100 MB
# and 100 files of 2 s; the GIF and the clip are made from the 100 MB source. Everything is
# made once under build/bench-media/edit/, where the editor writes its results (named apart from
# those of another run) and they are removed again; the plain commands write into a temporary
# folder of the run's own on the same disk.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh

usage="bench/edit.sh [1G|100M|10M]"
check_args "$usage" 1 "$@"
size="${1:-1G}"
[ "$size" = 1G ] || [ "$size" = 100M ] || [ "$size" = 10M ] || usage_error "$usage"

cmake --build build --target zuvan-headless headless_edit >/dev/null
dir="$PWD/$bench_media/edit"
mkdir -p "$dir"

# The 100 MB source: 40 s of 1080p30 H.264 (20 Mbit/s of moving noise over the test picture,
# a key frame every 2 s, as cameras and phones make them) with AAC stereo sound.
small_source="$dir/source-100M.mp4"
if [ ! -f "$small_source" ]; then
  echo "bench: making $small_source (once)" >&2
  part=$(made_part "$small_source")
  ffmpeg -nostdin -loglevel error -y \
    -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=40" \
    -f lavfi -i "sine=frequency=440:duration=40" \
    -vf "noise=alls=12:allf=t" -c:v libx264 -preset ultrafast -g 60 -b:v 20M -maxrate 20M \
    -bufsize 40M -pix_fmt yuv420p -c:a aac -b:a 128k -shortest "$part"
  mv -f "$part" "$small_source"
fi
# The 1 GB source: the 100 MB one ten times over, one time line.
large_source="$dir/source-1G.mp4"
if [ "$size" = 1G ] && [ ! -f "$large_source" ]; then
  echo "bench: making $large_source (once)" >&2
  part=$(made_part "$large_source")
  ten=$(mktemp)
  for _ in $(seq 10); do echo "file '$small_source'"; done >"$ten"
  ffmpeg -nostdin -loglevel error -y -f concat -safe 0 -i "$ten" -map 0 -c copy \
    -movflags +faststart "$part"
  mv -f "$part" "$large_source"
  rm -f "$ten"
fi
# The 10 MB source: the 100 MB one's first 4 s.
tiny_source="$dir/source-10M.mp4"
if [ "$size" = 10M ] && [ ! -f "$tiny_source" ]; then
  part=$(made_part "$tiny_source")
  ffmpeg -nostdin -loglevel error -y -i "$small_source" -t 4 -map 0 -c copy -movflags +faststart \
    "$part"
  mv -f "$part" "$tiny_source"
fi
# The files to join: three of 100 MB, and 100 of 2 s each.
for i in 1 2 3; do
  if [ ! -f "$dir/join-$i.mp4" ]; then
    part=$(made_part "$dir/join-$i.mp4")
    cp "$small_source" "$part"
    mv -f "$part" "$dir/join-$i.mp4"
  fi
done
if [ ! -f "$dir/short/short-100.mp4" ]; then
  echo "bench: making 100 short files (once)" >&2
  mkdir -p "$dir/short"
  one=$(made_part "$dir/short/one.mp4")
  ffmpeg -nostdin -loglevel error -y -i "$small_source" -t 2 -map 0 -c copy \
    -movflags +faststart "$one"
  for i in $(seq -w 1 100); do
    part=$(made_part "$dir/short/short-$i.mp4")
    cp "$one" "$part"
    mv -f "$part" "$dir/short/short-$i.mp4"
  done
  rm -f "$one"
fi

source_file=$small_source
[ "$size" = 1G ] && source_file=$large_source
[ "$size" = 10M ] && source_file=$tiny_source
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$source_file")
# at FRACTION: that fraction of the source's length, in seconds with three decimals.
at() { awk -v d="$duration" -v f="$1" 'BEGIN { printf "%.3f", d * f }'; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The page's requests. request PATH KIND [FIELD=JSON ...]: an ExportRequest with the fields
# given and the others at what the page sends when it does not use them.
request() {
  local path=$1 kind=$2 field
  shift 2
  local -A f=([ops]='[]' [audio]=null [subs]=null [addSubs]='[]' [format]='"same"' [rotate]=0
    [audioStream]=null [splitAt]='[]' [splitEvery]=null [join]='[]' [clip]=null)
  for field in "$@"; do f[${field%%=*}]=${field#*=}; done
  printf '{"path":"%s","kind":"%s","ops":%s,"audio":%s,"subs":%s,"addSubs":%s,"format":%s,' \
    "$path" "$kind" "${f[ops]}" "${f[audio]}" "${f[subs]}" "${f[addSubs]}" "${f[format]}"
  printf '"rotate":%s,"audioStream":%s,"splitAt":%s,"splitEvery":%s,"join":%s,"clip":%s}' \
    "${f[rotate]}" "${f[audioStream]}" "${f[splitAt]}" "${f[splitEvery]}" "${f[join]}" \
    "${f[clip]}"
}
# commands NAME PATH [OPS]: the page's questions about PATH before its save (what it asks when
# the file is opened for editing, and the plan of OPS); the save itself is added by the caller.
commands() {
  local name=$1 path=$2 ops=${3:-}
  printf '{"cmd":"edit_info","args":{"path":"%s"}}\n' "$path" >"$out/$name.commands"
  [ -z "$ops" ] ||
    printf '{"cmd":"edit_plan","args":{"path":"%s","ops":%s,"soundOnly":false}}\n' "$path" \
      "$ops" >>"$out/$name.commands"
}
save() { printf '{"cmd":"edit_export","args":{"request":%s}}\n' "$2" >>"$out/$1.commands"; }

# The saves: one stretch, three, a mute, the sound alone, two split points, the joins, a GIF
# and a clip.
one="[{\"type\":\"keep\",\"from\":$(at 0.3),\"to\":$(at 0.6)}]"
three="[{\"type\":\"keep\",\"from\":$(at 0.05),\"to\":$(at 0.25)},"
three+="{\"type\":\"keep\",\"from\":$(at 0.4),\"to\":$(at 0.6)},"
three+="{\"type\":\"keep\",\"from\":$(at 0.75),\"to\":$(at 0.95)}]"
mute="[{\"type\":\"mute\",\"from\":$(at 0.4),\"to\":$(at 0.5)}]"
# removed N: the times (from to, a line each) of N stretches spread evenly over the source.
removed() {
  awk -v d="$duration" -v n="$1" 'BEGIN {
    for (i = 1; i <= n; i++) printf "%.3f %.3f\n", d * (i - 0.125) / (n + 1), d * (i + 0.125) / (n + 1) }'
}
# removals N: the page's operations that remove them.
removals() {
  removed "$1" | awk 'BEGIN { printf "[" } { printf "%s{\"type\":\"remove\",\"from\":%s,\"to\":%s}", (NR > 1 ? "," : ""), $1, $2 } END { printf "]" }'
}
# kept_points N: the stretches that removing them keeps, as the concat list's PATH IN OUT.
kept_points() {
  removed "$1" | awk -v d="$duration" -v f="$source_file" '
    { printf "%s %.3f %s\n", f, from, $1; from = $2 } END { printf "%s %.3f %.3f\n", f, from, d }'
}
for n in 2 10 100; do
  commands remove$n "$source_file" "$(removals $n)"
  save remove$n "$(request "$source_file" video "ops=$(removals $n)")"
done
commands one "$source_file" "$one"
save one "$(request "$source_file" video "ops=$one")"
commands three "$source_file" "$three"
save three "$(request "$source_file" video "ops=$three")"
commands mute "$source_file" "$mute"
save mute "$(request "$source_file" video "ops=$mute")"
commands sound "$source_file"
save sound "$(request "$source_file" audio audioStream=1)"
commands split "$source_file"
save split "$(request "$source_file" split "splitAt=[$(at 0.333),$(at 0.667)]")"

join3=("$dir/join-1.mp4" "$dir/join-2.mp4" "$dir/join-3.mp4")
shorts=("$dir"/short/short-*.mp4)
# json_list PATH...: the paths as a JSON list.
json_list() { printf '%s\n' "$@" | awk 'BEGIN { printf "[" } { printf "%s\"%s\"", (NR > 1 ? "," : ""), $0 } END { printf "]" }'; }
for name in join3 join100; do
  if [ $name = join3 ]; then files=("${join3[@]}"); else files=("${shorts[@]}"); fi
  commands $name "${files[0]}"
  printf '{"cmd":"edit_join_check","args":{"paths":%s}}\n' "$(json_list "${files[@]}")" \
    >>"$out/$name.commands"
  save $name "$(request "${files[0]}" join "join=$(json_list "${files[@]:1}")")"
done
commands gif "$small_source"
save gif "$(request "$small_source" gif 'clip={"from":10,"to":15,"width":480,"fps":12,"sound":false}')"
commands clip "$small_source"
save clip "$(request "$small_source" clip 'clip={"from":10,"to":20,"width":1280,"fps":30,"sound":true}')"

# The plain commands. ff ARGS...: one ffmpeg run as a user would type it.
ff() { ffmpeg -nostdin -loglevel error -y "$@"; }
# concat_list FILE PATH...: the concat demuxer's list of PATHs; with --points after FILE,
# each PATH is followed by its inpoint and outpoint.
concat_list() {
  local list=$1
  echo "ffconcat version 1.0" >"$list"
  shift
  if [ "${1:-}" = --points ]; then
    shift
    while [ $# -gt 0 ]; do printf "file '%s'\ninpoint %s\noutpoint %s\n" "$1" "$2" "$3"; shift 3; done
  else
    printf "file '%s'\n" "$@"
  fi >>"$list"
}
concat_list "$out/three.ffconcat" --points "$source_file" "$(at 0.05)" "$(at 0.25)" \
  "$source_file" "$(at 0.4)" "$(at 0.6)" "$source_file" "$(at 0.75)" "$(at 0.95)"
for n in 2 10 100; do
  # shellcheck disable=SC2046
  concat_list "$out/remove$n.ffconcat" --points $(kept_points $n)
done
concat_list "$out/join3.ffconcat" "${join3[@]}"
concat_list "$out/join100.ffconcat" "${shorts[@]}"
gif_graph="fps=12,scale='min(iw,480)':-2:flags=lanczos,split[a][b];[a]palettegen=stats_mode=single[p];"
gif_graph+="[b][p]paletteuse=new=1:dither=bayer:bayer_scale=5"
reference_of() {
  local r="$out/result"
  case $1 in
    one) ff -ss "$(at 0.3)" -to "$(at 0.6)" -i "$source_file" -map 0 -c copy -map_chapters -1 \
      -avoid_negative_ts make_zero -movflags +faststart "$r.mp4" ;;
    three | remove*) ff -f concat -safe 0 -i "$out/$1.ffconcat" -map 0 -c copy -movflags +faststart \
      "$r.mp4" ;;
    mute) ff -i "$source_file" -map 0 -c copy -c:a:0 aac -b:a:0 128000 -filter:a:0 \
      "volume=enable='between(t,$(at 0.4),$(at 0.5))':volume=0" -movflags +faststart "$r.mp4" ;;
    sound) ff -i "$source_file" -map 0:a:0 -vn -c copy -movflags +faststart "$r.m4a" ;;
    split) ff -i "$source_file" -map 0 -c copy -f segment -segment_times \
      "$(at 0.333),$(at 0.667)" -segment_format_options movflags=+faststart -reset_timestamps 1 \
      "$r-%d.mp4" ;;
    join3 | join100) ff -f concat -safe 0 -i "$out/$1.ffconcat" -map 0 -c copy \
      -movflags +faststart "$r.mp4" ;;
    gif) ff -ss 10 -to 15 -i "$small_source" -an -filter_complex "$gif_graph" "$r.gif" ;;
    clip) ff -ss 10 -to 20 -i "$small_source" -vf "scale='min(iw,1280)':-2:flags=bicubic,format=yuv420p" \
      -c:v libx264 -crf 23 -preset veryfast -c:a aac -b:a 128k "$r.mp4" ;;
  esac
}
reference_label() {
  case $1 in
    one) echo "ffmpeg -ss -to -i -c copy" ;;
    three | remove*) echo "one ffmpeg pass: concat demuxer with inpoint/outpoint, -c copy" ;;
    mute) echo "ffmpeg -c copy, the sound re-encoded with a volume filter" ;;
    sound) echo "ffmpeg -map 0:a:0 -c copy" ;;
    split) echo "ffmpeg segment muxer, -c copy, +faststart" ;;
    join3 | join100) echo "ffmpeg concat demuxer, -c copy" ;;
    gif) echo "ffmpeg with the same filter graph" ;;
    clip) echo "ffmpeg, libx264 crf 23 veryfast and AAC" ;;
  esac
}
# reference_flushed NAME: the plain command, then its outputs and their folder flushed to the
# disk, as a save flushes its result before it takes its name.
reference_flushed() {
  reference_of "$1"
  sync -- "$out"/result* "$out"
}
# The bytes that cat copies for a save: the joined files whole, else as many bytes of the
# source as the save wrote (the GIF and the clip are encoded: no cat).
cat_of() {
  case $1 in
    join3) cat "${join3[@]}" >"$out/result.cat" ;;
    join100) cat "${shorts[@]}" >"$out/result.cat" ;;
    gif | clip) return 1 ;;
    *) head -c "$(cat "$out/$1.bytes")" "$source_file" >"$out/result.cat" ;;
  esac
}

# inputs NAME: the files that the save NAME reads.
inputs() {
  case $1 in
    join3) printf '%s\n' "${join3[@]}" ;;
    join100) printf '%s\n' "${shorts[@]}" ;;
    gif | clip) echo "$small_source" ;;
    *) echo "$source_file" ;;
  esac
}
# evict NAME: drops the files that NAME reads from the page cache, so that the next run reads
# them from the disk.
evict() {
  local -a files
  mapfile -t files < <(inputs "$1")
  drop_from_cache "${files[@]}"
}

# ms COMMAND...: the milliseconds COMMAND takes.
ms() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
# zuvan_run NAME: one save through zuvan-headless on an empty data folder; prints the
# milliseconds from the page's first question to the save's end, and those of the save alone.
# The results are measured (for cat) and removed.
zuvan_run() {
  local config answer
  config=$(mktemp -d)
  if ! answer=$(XDG_CONFIG_HOME="$config" build/bench/headless_edit "$headless" \
    "$out/$1.commands"); then
    rm -rf "$config"
    echo "bench: zuvan: the $1 save failed" >&2
    echo "- -"
    return
  fi
  rm -rf "$config"
  printf '%s\n' "$answer" | tail -n +2 | tr '\n' '\0' | xargs -0 stat -c %s |
    awk '{ s += $1 } END { print s }' >"$out/$1.bytes"
  printf '%s\n' "$answer" | tail -n +2 | tr '\n' '\0' | xargs -0 rm -f
  printf '%s\n' "$answer" | head -n 1 | awk '{ printf "%.0f %.0f\n", $1, $2 }'
}

runs=${BENCH_RUNS:-5}
headless=${BENCH_HEADLESS:-build/src/zuvan-headless}
read -r -a saves <<<"${BENCH_SAVES:-one three remove2 remove10 mute sound split join3 join100 gif clip}"
states=(cached uncached)
for run in $(seq $runs); do
  echo "bench: run $run of $runs" >&2
  for name in "${saves[@]}"; do
    for state in "${states[@]}"; do
      read -r -a sides <<<"$(sides_in_turn "$run" zuvan reference flushed cat)"
      for side in "${sides[@]}"; do
        if [ "$state" = uncached ]; then evict "$name"; else inputs "$name" | xargs -d '\n' cat >/dev/null; fi
        case $side in
          zuvan) read -r whole alone < <(zuvan_run "$name")
            echo "$whole" >>"$out/$name.$state.zuvan"
            echo "$alone" >>"$out/$name.$state.alone" ;;
          reference) ms reference_of "$name" >>"$out/$name.$state.reference" ;;
          flushed) ms reference_flushed "$name" >>"$out/$name.$state.flushed" ;;
          cat) if [ -f "$out/$name.bytes" ] && cat_of "$name" >/dev/null 2>&1; then
              [ "$state" = cached ] || evict "$name"
              ms cat_of "$name" >>"$out/$name.$state.cat"
            else
              echo - >>"$out/$name.$state.cat"
            fi ;;
        esac
        rm -f "$out"/result*
      done
    done
  done
done

label() {
  case $1 in
    one) echo "keep one stretch" ;;
    three) echo "keep three stretches" ;;
    remove*) echo "remove ${1#remove} stretches" ;;
    mute) echo "mute one stretch" ;;
    sound) echo "sound only" ;;
    split) echo "split at two points" ;;
    join3) echo "join 3 files of about 100 MB" ;;
    join100) echo "join 100 files of 2 s" ;;
    gif) echo "GIF of 5 s, 480 wide, 12 fps" ;;
    clip) echo "clip of 10 s, 1280 wide, with sound" ;;
  esac
}
# seconds FILE: its milliseconds, one a round, in seconds ("-" kept).
seconds() { [ -f "$1" ] && awk '{ if ($1 == "-") print "-"; else printf "%.2f\n", $1 / 1000 }' "$1"; }
# figure FILE: the median of its rounds, in seconds.
# shellcheck disable=SC2046
figure() { median $(seconds "$1" | grep -v '^-$'); }
rounds() { seconds "$1" | tr '\n' ' ' | sed 's/ $//'; }

for state in "${states[@]}"; do
  echo
  echo "Saves of $(basename "$source_file") ($(du -m "$source_file" | cut -f1) MB, ${duration%.*} s) and of the files to join,"
  if [ "$state" = cached ]; then
    echo "the files in the page cache (as after a recent read),"
  else
    echo "the files read from the disk (evicted from the page cache before each run),"
  fi
  echo "as the user waits: from the page's first question to the save's final event (s, median of"
  echo "$runs rounds; the sides take turns)"
  table_header rounds
  for name in "${saves[@]}"; do
    base="$out/$name.$state"
    table_row "$(label "$name"), reference: $(reference_label "$name") (s)" "$(figure "$base.zuvan")" \
      "$(figure "$base.reference")" "$(round_ratios "$(rounds "$base.zuvan")" "$(rounds "$base.reference")")"
    table_row "$(label "$name"), reference: the same, then sync of its outputs (s)" "$(figure "$base.zuvan")" \
      "$(figure "$base.flushed")" "$(round_ratios "$(rounds "$base.zuvan")" "$(rounds "$base.flushed")")"
    if grep -q '^[0-9]' "$base.cat" 2>/dev/null; then
      table_row "$(label "$name"), reference: cat of as many bytes (s)" "$(figure "$base.zuvan")" \
        "$(figure "$base.cat")" "$(round_ratios "$(rounds "$base.zuvan")" "$(rounds "$base.cat")")"
    fi
  done
  echo
  printf 'Of which the save alone, once the page'"'"'s questions were answered (s):'
  for name in "${saves[@]}"; do printf ' %s %s;' "$name" "$(figure "$out/$name.$state.alone")"; done
  echo
done
