#!/usr/bin/env bash
# The installer's real GTK window under a virtual X display: it opens at
# 622 × 405, the "Custom" toggle opens the options panel (622 × 580, the path
# box showing), and the close button ends the program; then, by keyboard alone,
# Tab reaches the main button, Return presses it, and Escape closes; last, on a
# screen of scale 2 (GDK_SCALE=2), the window paints its device pixels.
# Usage: gtk_window_test.sh PATH_TO_ORVANE_SETUP [SANITIZERS]. Exits 77 (skipped)
# without the tools, or when the program is built with sanitizers.
set -uo pipefail
binary=${1:?path to orvane-setup}
sanitizers=${2:-}

if [ -n "$sanitizers" ]; then
  echo "SKIPPED: orvane-setup is built with -fsanitize=$sanitizers; GTK's libraries report there (run the plain build)"
  exit 77
fi

for tool in xvfb-run xdotool import convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (scripts/bootstrap installs xvfb, xdotool and imagemagick)"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/root"

cat >"$work/inside.sh" <<'INSIDE'
#!/usr/bin/env bash
# Runs on the virtual display.
set -uo pipefail
binary=$1
work=$2
fail() { echo "FAILED: $*"; kill "$pid" 2>/dev/null; exit 1; }

# Starts the program (with the environment assignments given, if any), its
# output in $work/OUT, and waits for its window: sets pid and wid. Reports go
# to a closed loopback port and no download can reach a mirror.
start_program() {
  local out=$work/$1
  shift
  env "$@" "$binary" --stats-host 127.0.0.1:9 --descriptor "$work/no-descriptor.xml" >"$out" 2>&1 &
  pid=$!
  wid=""
  for _ in $(seq 1 100); do
    wid=$(xdotool search --name "Lumtar Orvane Installer" 2>/dev/null | head -n1)
    [ -n "$wid" ] && break
    sleep 0.1
  done
  [ -n "$wid" ] || fail "no window appeared; program output: $(cat "$out")"
}

# Whether the program has ended within ten seconds.
ended() {
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

start_program out.txt

size() { xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p'; }
wait_size() {
  for _ in $(seq 1 50); do
    [ "$(size)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
wait_size 622x405 || fail "window is $(size), not 622x405"
sleep 0.5  # the first frames

# The "Custom" toggle: (474, 359)-(609, 385) in the window.
xdotool mousemove --window "$wid" 540 372 click 1
wait_size 622x580 || fail "after the toggle the window is $(size), not 622x580"
read -r wx wy < <(xdotool getwindowgeometry "$wid" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
# The path box (44, 460)-(549, 486): a flat panel colour there means no box.
# Polled, since the box may take a moment to be drawn on a busy machine.
spread=0
for _ in $(seq 1 20); do
  sleep 0.25
  import -window root "$work/open.png" || fail "no screenshot"
  spread=$(convert "$work/open.png" -crop "505x26+$((wx + 44))+$((wy + 460))" +repage -colorspace Gray \
    -format "%[fx:standard_deviation]" info:)
  awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }' && break
done
echo "path box area: grey standard deviation $spread"
awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }' || fail "the path box is not showing"

# The close button: (600, 0)-(617, 21).
xdotool mousemove --window "$wid" 608 10 click 1
ended || fail "the program still runs after the close button"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "the program exited with $status"

# By keyboard alone (no window manager runs here): Tab reaches the minimize
# button, the close button, then the main button; Return presses it and the
# install starts; once the download has failed (no question to ask), Escape closes the window.
log="$HOME/Documents/Lumtar/Orvane/Log/install.log"
start_program out2.txt
sleep 0.5
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key --window "$wid" Tab Tab Tab Return
for _ in $(seq 1 100); do
  grep -q "OnBtnInstall(OnInstall)" "$log" 2>/dev/null && break
  sleep 0.1
done
grep -q "OnBtnInstall(OnInstall)" "$log" || fail "Tab, Tab, Tab, Return did not press the main button"
for _ in $(seq 1 200); do
  grep -q "Show retry" "$log" 2>/dev/null && break
  sleep 0.1
done
sleep 0.3
xdotool key --window "$wid" Escape
ended || fail "Escape did not close the window; log: $(tail -n 8 "$log")"
wait "$pid"

# At GDK_SCALE=2 the window has twice the device pixels each way, and its texts
# are drawn at them: halving and doubling the bottom band (countdown and main
# button) gives back a widened 1x picture unchanged, but not this one.
start_program out3.txt GDK_SCALE=2
wait_size 1244x810 || fail "at scale 2 the window is $(size), not 1244x810"
detail=0
for _ in $(seq 1 20); do
  sleep 0.25
  import -window "$wid" "$work/scale2.png" || fail "no screenshot at scale 2"
  convert "$work/scale2.png" -crop 1244x200+0+600 +repage "$work/band.png"
  convert "$work/band.png" -scale 50% -scale 200% "$work/widened.png"
  detail=$(compare -metric AE "$work/band.png" "$work/widened.png" null: 2>&1 | sed 's/[^0-9].*//')
  [ "${detail:-0}" -gt 2000 ] && break
done
echo "scale 2: $detail device pixels of the bottom band differ from a widened picture"
[ "${detail:-0}" -gt 2000 ] || fail "at scale 2 the window shows a widened 1x frame"
xdotool mousemove --window "$wid" 1216 20 click 1
ended || fail "the close button did not end the program at scale 2"
wait "$pid"

echo "PASSED: window opened, panel opened to 622x580 with the path box, close ended the program;"
echo "        by keyboard: Tab to the main button, Return installed, Escape closed;"
echo "        at scale 2: 1244x810 device pixels, texts drawn at them"
INSIDE
chmod +x "$work/inside.sh"

env -u WAYLAND_DISPLAY HOME="$work/home" ORVANE_SYSROOT="$work/root" LC_ALL=en_US.UTF-8 NO_AT_BRIDGE=1 \
  xvfb-run -a -s "-screen 0 1280x800x24" "$work/inside.sh" "$binary" "$work"
