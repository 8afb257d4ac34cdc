#!/bin/sh
# Takes the README's screenshots of the game under a virtual X server: the menu, the options
# window, a freshly generated world, a tool's tooltip, workers digging and hauling gold, the
# shop and the console. Writes docs/*.png.
#
# Usage, from the repository root after a build (./setup.sh game makes one):
#     [SEED=n] tools/screenshots.sh [game binary]        (default build/burrowdeep)
#
# The world is the one of the map seed SEED (default 3, where the dig orders below open gold
# ore), set through the console before a new game as a player can.
#
# Needs Xvfb, xdotool, xwd and python3 (which turns the window dumps into PNG files); installs
# the missing ones with apt-get like setup.sh does. The game runs in a scratch directory that links to data/, so
# its save files never touch yours. Clicks go to the places the GUI definition puts its
# buttons in a 1280 x 1024 window.
set -eu

game=$(realpath "${1:-build/burrowdeep}")
root=$(pwd)
[ -x "$game" ] || { echo "Error: no game binary at $game (build it first)"; exit 1; }
[ -f data/gui.xml ] || { echo "Error: run this from the repository root"; exit 1; }

missing=""
for tool in Xvfb:xvfb xdotool:xdotool xwd:x11-apps python3:python3; do
	command -v "${tool%%:*}" >/dev/null 2>&1 || missing="$missing ${tool#*:}"
done
if [ -n "$missing" ]; then
	sudo=""
	[ "$(id -u)" -eq 0 ] || sudo=sudo
	$sudo apt-get install -y $missing
fi

scratch=$(mktemp -d)
ln -s "$root/data" "$scratch/data"
mkdir -p docs

# Xvfb picks a free display itself and reports its number
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
xvfb=$!
game_pid=""
cleanup() {
	[ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
	kill "$xvfb" 2>/dev/null || true
	rm -rf "$scratch"
}
trap cleanup EXIT INT TERM
for _ in $(seq 50); do
	[ -s "$scratch/display" ] && break
	sleep 0.1
done
[ -s "$scratch/display" ] || { echo "Error: Xvfb did not start"; exit 1; }
export DISPLAY=":$(cat "$scratch/display")" LIBGL_ALWAYS_SOFTWARE=1 ALSOFT_DRIVERS=null

(cd "$scratch" && exec "$game" >"$scratch/game.log" 2>&1) &
game_pid=$!
window=$(timeout 60 xdotool search --sync --name Burrowdeep | head -n 1)
[ -n "$window" ] || { echo "Error: the game window did not appear"; cat "$scratch/game.log"; exit 1; }

# An XWD dump of a TrueColor window to PNG, by the colour masks and byte order of its header
# (netpbm's xwdtopnm mixes up the channels of Xvfb's 32-bit pixels)
cat >"$scratch/xwd2png.py" <<'EOF'
import struct, sys, zlib
d = sys.stdin.buffer.read()
h = struct.unpack('>25I', d[:100])
size, width, height, order, bpp, line, ncolours = h[0], h[4], h[5], h[7], h[11], h[12], h[19]
masks = h[14:17]
shifts = [(m & -m).bit_length() - 1 for m in masks]
start = size + ncolours * 12
step = bpp // 8
raw = bytearray()
for y in range(height):
    raw.append(0)
    row = d[start + y * line:start + y * line + width * step]
    for x in range(width):
        p = int.from_bytes(row[x * step:x * step + step], 'little' if order == 0 else 'big')
        raw += bytes((p & m) >> s for m, s in zip(masks, shifts))
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)
sys.stdout.buffer.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
                        chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b''))
EOF
shot() {
	xwd -silent -id "$window" | python3 "$scratch/xwd2png.py" >"docs/$1.png"
	echo "Wrote docs/$1.png"
}
click() {
	xdotool mousemove --window "$window" "$1" "$2"
	sleep 0.3
	xdotool mousedown 1
	sleep 0.2
	xdotool mouseup 1
	sleep 0.5
}
# Types the text with pauses between the keys, as a person does
typeText() {
	xdotool type --delay 120 "$1"
	sleep 0.3
}
# Presses the button at the first point and releases it at the second
drag() {
	xdotool mousemove --window "$window" "$1" "$2"
	sleep 0.3
	xdotool mousedown 1
	sleep 0.3
	xdotool mousemove --window "$window" "$3" "$4"
	sleep 0.3
	xdotool mouseup 1
	sleep 0.5
}

# The menu, after it has slid in
sleep 4
shot menu

# The options window over the menu; Escape closes it again
click 640 516
sleep 1
shot options
xdotool key Escape
sleep 0.5

# The map seed, typed into the console on the menu
xdotool key grave
sleep 1.5
typeText "map.seed = ${SEED:-3}"
xdotool key Return
xdotool key grave
sleep 1.5

# New Game first shows the world generated behind the menu at the start; from the menu again,
# New Game generates the seed's world under the progress bar
click 640 458
sleep 2
xdotool key Escape
sleep 1
click 640 458
sleep "${GENERATION_WAIT:-20}"
shot world

# The tooltip of the dig tool, in the information line at the bottom
xdotool mousemove --window "$window" 30 446
sleep 1.5
shot tooltip

# Dig orders: tunnels two tiles high from the start room into the rock on both sides (the
# camera centres the start tile; tiles are 64 pixels, the room's floor line is at y 640). Then
# full speed: the worker digs, and gold from any ore it opens is hauled to the chest.
click 30 446
drag 980 530 1270 630
drag 70 530 330 630
click 1246 30
sleep "${DIG_WAIT:-8}"
shot digging
sleep "${HAUL_WAIT:-45}"
shot hauling

# The shop, from the top bar
click 640 30
sleep 1
shot shop

# The console, dropped down with the backquote key over the running game: a setting read,
# then the settings listed, and a command being typed
xdotool key Escape
xdotool mousemove --window "$window" 640 800
xdotool key grave
sleep 1.5
typeText speed
xdotool key Return
typeText ls
xdotool key Return
typeText "speed = 1"
sleep 0.5
shot console
