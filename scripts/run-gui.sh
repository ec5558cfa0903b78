#!/usr/bin/env bash
# Starts the desktop program. Without a graphical display (no $DISPLAY and no
# $WAYLAND_DISPLAY) it says so and shows the window on a virtual display
# served over VNC on localhost only; connect a VNC viewer to the port it
# prints (from another machine, through an SSH tunnel).
# Usage: scripts/run-gui.sh [path/to/rivuva]   (RIVUVA_VNC_PORT, default 5900)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$top/build/src/app/rivuva}

if [ ! -x "$program" ]; then
  echo "run-gui: $program is not built yet (try: bash scripts/run.sh)" >&2
  exit 1
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi

port=${RIVUVA_VNC_PORT:-5900}
echo "run-gui: no graphical display found (neither DISPLAY nor WAYLAND_DISPLAY is set)."
echo "run-gui: starting Rivuva on a virtual display served over VNC instead."

# A free X display number for the virtual screen.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT INT TERM

Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp > /dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  sleep 0.1
done

# -localhost: the VNC server accepts connections from this machine only.
x11vnc -display ":$display" -localhost -rfbport "$port" -forever -shared -nopw -quiet \
  > /dev/null 2>&1 &
pids+=($!)

echo "run-gui: connect a VNC viewer to localhost:$port (for example: vncviewer localhost:$port);"
echo "run-gui:   from another machine: ssh -L $port:localhost:$port this-machine, then the same."
echo "run-gui: closing the window ends the program; Ctrl+C stops it from here."
DISPLAY=":$display" "$program"
