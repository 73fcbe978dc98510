#!/usr/bin/env bash
# The demo behind ./run: pelion-sim answers as a 2930 meter on a free
# loopback port, and pelion32 starts in a demo start folder. Without a
# display a command-line session against the simulator runs instead.
# Stopping pelion32 (or this script) stops the simulator.
#
#   tools/demo.sh [BIN_DIR]     BIN_DIR defaults to build/default/bin
#   PELION_DEMO_DIR=...         the demo start folder (default build/demo)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$(cd "${1:-build/default/bin}" && pwd)
demo=${PELION_DEMO_DIR:-$PWD/build/demo}
mkdir -p "$demo"

banner=$demo/pelion-sim.out
: > "$banner"
"$bin/pelion-sim" --model 2930 --tcp 127.0.0.1:0 > "$banner" 2> "$demo/pelion-sim.log" &
sim=$!
stop_sim() { kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; }
trap stop_sim EXIT
trap 'exit 130' INT TERM

# The simulator's first line is "listening on ADDR:PORT".
line=
for _ in $(seq 100); do
  line=$(head -n 1 "$banner" 2>/dev/null || true)
  [ -n "$line" ] && break
  kill -0 "$sim" 2>/dev/null || break
  sleep 0.1
done
case "$line" in
  "listening on "*) ;;
  *) echo "pelion-sim did not start; see $demo/pelion-sim.log" >&2; exit 1 ;;
esac
port=${line##*:}

echo "pelion-sim answers as a 2930 meter on 127.0.0.1:$port."
echo "To connect: Operate > Connect, choose \"2930 Series\", then TCP/IP,"
echo "IP Address 127.0.0.1 and Server Port $port, and press Connect."

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Starting pelion32 in $demo"
  (cd "$demo" && "$bin/pelion32")
  exit 0
fi

echo
echo "No display here, so this is the command-line companion against the simulator:"
echo "\$ pelion receive --model 2930 --tcp 127.0.0.1:$port -o $demo/demo.cfg"
"$bin/pelion" --yes receive --model 2930 --tcp "127.0.0.1:$port" -o "$demo/demo.cfg"
echo "\$ pelion poll --model 2930 --tcp 127.0.0.1:$port --count 3 --interval 500"
"$bin/pelion" poll --model 2930 --tcp "127.0.0.1:$port" --count 3 --interval 500
echo
echo "To start the window, run ./run on a desktop session, or under a virtual display:"
echo "  xvfb-run -a ./run"
