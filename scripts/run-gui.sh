#!/usr/bin/env bash
# Starts the desktop program. Without a graphical display (no $DISPLAY and
# no $WAYLAND_DISPLAY) it says so and shows the window on Qt's VNC platform
# instead; connect a VNC viewer to the port it prints. Qt's VNC server has no
# password and listens on every network interface, so the script says so:
# on a shared network, block the port or reach it through an SSH tunnel.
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
echo "run-gui: starting Rivuva on a VNC display instead."
echo "run-gui: connect a VNC viewer to localhost:$port (for example: vncviewer localhost:$port)."
echo "run-gui: warning: the VNC server has no password and accepts connections from other"
echo "run-gui:   machines too; on a shared network, block port $port or use an SSH tunnel"
echo "run-gui:   (ssh -L $port:localhost:$port this-machine) and a firewall."
echo "run-gui: closing the window ends the program; Ctrl+C stops it from here."
export QT_QPA_PLATFORM="vnc:size=1024x768:port=$port"
exec "$program"
