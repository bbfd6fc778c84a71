#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# How much the window costs a calculation: the time of a PIXS 650 / ITER 254 picture of the
# default window in the window (on a private Xvfb, keys typed with xdotool) against the same
# picture in --headless mode. Prints the fastest run and the median of each and their ratios;
# asserts nothing. The two modes take turns, so that both meet the same load of a busy machine.
#
#   bench/window_vs_headless.sh [path/to/orvane] [rounds]
#
# Headless: the run with the keys that set PIXS and ITER and start the picture, minus the run
# with the same keys but Return, which would start it. Window: from Return until the bell that
# ends the picture (the program writes BEL to its output). Keys go through one xdotool that
# reads its commands from a pipe, so that its start-up is not counted; the start is stamped just
# before Return is written to it. SDL_RENDER_DRIVER may be set to compare SDL's renderers.
set -euo pipefail

binary=$(realpath "${1:-build/release/orvane}")
rounds=${2:-9}

# a, down to PIXS (120 -> 650 in steps of 5), down to ITER (150 -> 254 in steps of 2).
repeat() { local n=$1 s=$2 out=""; for ((i = 0; i < n; i++)); do out+="$s"; done; printf '%s' "$out"; }
alter_script="a$(repeat 8 '<down>')$(repeat 106 '<right>')<down>$(repeat 52 '<right>')"
alter_keys="a $(repeat 8 'Down ')$(repeat 106 'Right ')Down $(repeat 52 'Right ')"

work=$(mktemp -d)
xvfb_pid="" xdotool_pid="" orvane_pid="" reader_pid=""
cleanup() {
    exec 7>&- 2>/dev/null || true
    for pid in "$orvane_pid" "$reader_pid" "$xdotool_pid" "$xvfb_pid"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

now() { echo "$EPOCHREALTIME"; }
calc() { awk "BEGIN { print $* }"; }
median() { sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
fastest() { sort -g | head -1; }

headless_time() {
    local start end
    start=$(now)
    (cd "$work" && HOME="$work" XDG_DATA_HOME="$work/data" "$binary" --headless --keys "$1" >/dev/null)
    end=$(now)
    calc "$end - $start"
}

# Waits until `count` bells were stamped; prints the time the last one came.
wait_bells() {
    local count=$1 deadline=$((SECONDS + 120)) stamps=()
    for (( ; ; )); do
        mapfile -t stamps <"$work/bells"
        [ "${#stamps[@]}" -ge "$count" ] && break
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "no bell after 120 s (are the engines built?)" >&2
            exit 1
        fi
        sleep 0.005
    done
    echo "${stamps[$((count - 1))]}"
}

window_time() {
    : >"$work/bells"
    # The program writes a BEL for each bell; the reader stamps each one as it arrives.
    (while IFS= read -r -d $'\a' _; do echo "$EPOCHREALTIME"; done <"$work/out" >"$work/bells") &
    reader_pid=$!
    # The window's remembered size (window.conf) is the run's own, not the user's.
    (cd "$work" && XDG_CONFIG_HOME="$work/config" exec "$binary" >"$work/out" 2>"$work/err") &
    orvane_pid=$!
    local win start end
    # xdotool's search ends with an error when a window it looks at goes away meanwhile, as the
    # program's short-lived windows do while it opens its own: search again until it answers.
    for _ in $(seq 100); do
        win=$(xdotool search --name '^Orvane$' 2>/dev/null | head -1)
        [ -n "$win" ] && break
        sleep 0.2
    done
    timeout 20 xdotool windowfocus --sync "$win"
    wait_bells 1 >/dev/null  # the default picture
    echo "key --delay 2 $alter_keys" >&7
    sleep 1.5  # alter mode has taken every key
    start=$(now)
    echo "key --delay 0 Return" >&7
    end=$(wait_bells 2)
    kill "$orvane_pid"
    wait "$orvane_pid" 2>/dev/null || true
    wait "$reader_pid" 2>/dev/null || true
    orvane_pid="" reader_pid=""
    calc "$end - $start"
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for ((i = 0; i < 200; i++)); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy
mkfifo "$work/out" "$work/keys"
xdotool - <"$work/keys" >/dev/null 2>&1 &
xdotool_pid=$!
exec 7>"$work/keys"

full=() base=() window=()
for ((r = 1; r <= rounds; r++)); do
    full+=("$(headless_time "${alter_script}<ret>")")
    base+=("$(headless_time "$alter_script")")
    window+=("$(window_time)")
    printf 'round %d: headless %.4f s, window %.4f s\n' "$r" \
        "$(calc "${full[-1]} - ${base[-1]}")" "${window[-1]}"
done

headless_median=$(calc "$(printf '%s\n' "${full[@]}" | median) - $(printf '%s\n' "${base[@]}" | median)")
headless_fastest=$(calc "$(printf '%s\n' "${full[@]}" | fastest) - $(printf '%s\n' "${base[@]}" | fastest)")
window_median=$(printf '%s\n' "${window[@]}" | median)
window_fastest=$(printf '%s\n' "${window[@]}" | fastest)
printf 'headless picture: fastest %.4f s, median %.4f s\n' "$headless_fastest" "$headless_median"
printf 'window picture:   fastest %.4f s, median %.4f s\n' "$window_fastest" "$window_median"
printf 'window / headless: fastest %.3f, median %.3f\n' "$(calc "$window_fastest / $headless_fastest")" \
    "$(calc "$window_median / $headless_median")"
