#!/usr/bin/env bash
# Installs what is missing, builds, and then either starts the game or runs every test.
#   ./setup.sh game    build (release) and start Burrowdeep
#   ./setup.sh test    build with AddressSanitizer and UndefinedBehaviorSanitizer and run all tests
# Without a display (no DISPLAY set) both run under Xvfb.
set -euo pipefail
cd "$(dirname "$0")"

mode="${1:-}"
case "$mode" in
	game|test) ;;
	*) echo "usage: $0 game|test" >&2; exit 2 ;;
esac

packages=(cmake g++ make pkg-config
	libsdl2-dev libgl-dev libgl1-mesa-dri libopenal-dev libvorbis-dev libpng-dev zlib1g-dev
	libfreetype-dev libfontconfig-dev fonts-liberation2 xvfb xauth)
if [ "$mode" = test ]; then
	# The benchmarks compare with these libraries; they are built (not run) with the tests.
	packages+=(googletest libgtest-dev libbenchmark-dev libpugixml-dev libtinyxml2-dev liblua5.4-dev)
fi

missing=()
for p in "${packages[@]}"; do
	dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ "${CI:-}" = true ]; then
	sudo=()
	[ "$(id -u)" -eq 0 ] || sudo=(sudo)
	"${sudo[@]}" apt-get update
	if [ ${#missing[@]} -gt 0 ]; then
		"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
	fi
fi

jobs=$(nproc)
display=()
if [ -z "${DISPLAY:-}" ]; then
	display=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi

if [ "$mode" = game ]; then
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBURROW_TESTS=OFF -DBURROW_BENCH=OFF
	cmake --build build -j "$jobs" --target burrowdeep
	exec "${display[@]}" ./build/burrowdeep
fi

# Optimised, but with assertions and internal consistency checks kept on
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" -DBURROW_SANITIZE=ON
cmake --build build-test -j "$jobs"
# Mesa's software renderer is used for the GL tests; OpenAL Soft plays to its null driver.
# LeakSanitizer is switched off for the GL test programs only (tests/support/gl_environment.cpp):
# Mesa and the X client libraries keep allocations past exit.
export LIBGL_ALWAYS_SOFTWARE=1 ALSOFT_DRIVERS=null
"${display[@]}" ctest --test-dir build-test --output-on-failure -j "$jobs"
