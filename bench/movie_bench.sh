#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A zoom movie from 1 to 1e100 at 1920 x 1080, 60 frames a second, 2 seconds a doubling (334
# keyframes, 40,000 frames), measured in parts so that `make bench` stays short: the time of a
# sample of its keyframes (every STEP-th, 10 unless MOVIE_STEP says, on every core, each with its
# zoom), the frames assembled and encoded per second (from a movie of the first doublings), and
# the whole time these give: keyframes, then frames, one after the other as the movie makes them
# (the frames are made once every keyframe is done). The keyframes' cost is far from even: the
# shallow ones that show a minibrot's interior cost many times the others, so a coarse step
# can miss or overweigh them. Each keyframe sampled is a process of its own, which makes the
# deepest keyframe's reference orbit first, as a slice does; the whole movie makes it once, so
# the estimate is high by that much a keyframe. MOVIE_FULL=1 makes the whole movie instead and
# times it.
#
# Usage: bench/movie_bench.sh ORVANE
set -euo pipefail
orvane="$(realpath "$1")"
step="${MOVIE_STEP:-10}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
# The centre of the 5e113 location, its iterations, at 1e100.
centre="-1.479815776132473260722984525978778546922407257740453696898785101398649207410022938202505173292820112273630531,-0.000639111932613617271521396322556715729573039189439847360473949364712209519618133219285730670364661511"
plan() {
    printf 'end = "%s,%s,35494"\nsize = "1920x1080"\nfps = 60\nseconds_per_doubling = 2\ncolour = "smooth"\n' \
        "$centre" "$1" > "$2"
}
seconds() { date +%s.%N; }
# Arithmetic on decimals: awk is on every system.
calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }
plan 1e100 movie.toml
keyframes=$("$orvane" --movie movie.toml out.mp4 --print-keyframes)
frames=$(( (keyframes - 1) * 120 ))
echo "movie: 1 to 1e100, $keyframes keyframes of 3840 x 2160, about $frames frames of 1920 x 1080"
if [ "${MOVIE_FULL:-0}" = 1 ]; then
    t0=$(seconds)
    "$orvane" --movie movie.toml out.mp4 --no-progress
    echo "movie: whole movie $(calc "$(seconds) - $t0") s"
    exit 0
fi
total=0
count=0
for ((k = 0; k < keyframes; k += step)); do
    t0=$(seconds)
    "$orvane" --movie movie.toml out.mp4 --keyframes "$k:1" --no-progress
    t=$(calc "$(seconds) - $t0")
    zoom=$(awk "BEGIN { printf \"%.3g\", 1e100 / 2 ^ ($keyframes - 1 - $k) }")
    echo "movie: keyframe $k (zoom $zoom): $t s"
    total=$(calc "$total + $t")
    count=$((count + 1))
done
per_keyframe=$(calc "$total / $count")
# Three doublings from 1: the frames' pace, keyframes rendered first and left out of the time.
plan 8 short.toml
"$orvane" --movie short.toml short.mp4 --keyframes 0:4 --no-progress
short_frames=$(( 3 * 120 + 1 ))
t0=$(seconds)
"$orvane" --movie short.toml short.mp4 --assemble --no-progress
assemble=$(calc "$(seconds) - $t0")
rate=$(calc "$short_frames / $assemble")
whole=$(awk "BEGIN { printf \"%d\", $per_keyframe * $keyframes + $frames / $rate }")
echo "movie: $per_keyframe s a keyframe (mean of $count), $rate frames encoded a second"
echo "movie: whole movie about $whole s ($((whole / 60)) min), target under 1200 s"
