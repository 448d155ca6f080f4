#!/usr/bin/env bash
# The installer's real GTK window read through the accessibility bus, as a
# screen reader reads it: under a virtual X display and a private D-Bus
# session, atspi_probe.py finds the window, its buttons, check box and path box
# by role and name, and presses the main button through its "click" action;
# the install must start as it does after a click.
# Usage: gtk_accessibility_test.sh PATH_TO_ORVANE_SETUP [SANITIZERS]. Exits 77
# (skipped) without the tools, or when the program is built with sanitizers.
set -uo pipefail
binary=${1:?path to orvane-setup}
sanitizers=${2:-}
here=$(cd "$(dirname "$0")" && pwd)

if [ -n "$sanitizers" ]; then
  echo "SKIPPED: orvane-setup is built with -fsanitize=$sanitizers; GTK's libraries report there (run the plain build)"
  exit 77
fi
for tool in xvfb-run dbus-run-session /usr/bin/python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (scripts/bootstrap installs xvfb, dbus, at-spi2-core and python3-pyatspi)"
    exit 77
  fi
done
if ! /usr/bin/python3 -c "import pyatspi" 2>/dev/null; then
  echo "SKIPPED: python3-pyatspi is not installed"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/root"

cat >"$work/inside.sh" <<'INSIDE'
#!/usr/bin/env bash
# Runs on the virtual display, inside the D-Bus session.
set -uo pipefail
binary=$1
work=$2
probe=$3
log="$HOME/Documents/Lumtar/Orvane/Log/install.log"
# Reports go to a closed loopback port and no download can reach a mirror.
"$binary" --stats-host 127.0.0.1:9 --descriptor "$work/no-descriptor.xml" >"$work/out.txt" 2>&1 &
pid=$!
fail() { echo "FAILED: $*"; kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; exit 1; }
/usr/bin/python3 "$probe" "Lumtar Orvane Installer" "Click to Install" || fail "the probe; program output: $(cat "$work/out.txt")"
for _ in $(seq 1 200); do
  grep -q "OnBtnInstall(OnInstall)" "$log" 2>/dev/null && break
  sleep 0.1
done
grep -q "OnBtnInstall(OnInstall)" "$log" 2>/dev/null || fail "the click action did not start the install"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
echo "PASSED: controls found by role and name on the accessibility bus; the main button's action started the install"
INSIDE
chmod +x "$work/inside.sh"

env -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u NO_AT_BRIDGE HOME="$work/home" ORVANE_SYSROOT="$work/root" \
  LC_ALL=en_US.UTF-8 dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" \
  "$work/inside.sh" "$binary" "$work" "$here/atspi_probe.py" 2>&1 | grep -v -e "Failed to set fd limit" -e setlocale
exit "${PIPESTATUS[0]}"
