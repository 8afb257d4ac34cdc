#!/usr/bin/env bash
# Builds the engine core's, the audio system's and the game's tests with ThreadSanitizer and
# runs them under Xvfb the way ./setup.sh test does (Mesa's software renderer, OpenAL Soft's
# null driver). Reports from inside Mesa and OpenAL Soft are suppressed by tools/tsan.supp,
# which names those libraries only; the script counts them and says where they came from.
# Any other report, or any failing test, fails the run.
#
#   tools/tsan.sh [build directory, default build-tsan]
#
# TSAN_BUILD_JOBS (default 4) sets the build's parallel jobs, TSAN_TEST_JOBS (default 2) the
# tests run at once. Each process that reports anything, suppressed or not, writes to
# <build>/tsan-logs/report.<program>.<pid>.
#
# Exit status 0 when every test passed and nothing was reported outside those libraries.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-tsan}
build_jobs=${TSAN_BUILD_JOBS:-4}
test_jobs=${TSAN_TEST_JOBS:-2}
targets=(tests_base gltests_base tests_audio tests_audio_output tests_game gltests_game tests_game_play burrowdeep)

launcher=()
if command -v ccache >/dev/null 2>&1; then
	launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" \
	-DBURROW_SANITIZE_THREAD=ON -DBURROW_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$build_jobs" --target "${targets[@]}"

logs=$build/tsan-logs
rm -rf "$logs"
mkdir -p "$logs"
# Every process, the game run by the tests included, reports into its own file; the list of
# matched suppressions closes each file
export TSAN_OPTIONS="suppressions=$root/tools/tsan.supp print_suppressions=1 log_path=$logs/report log_exe_name=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
export LIBGL_ALWAYS_SOFTWARE=1 ALSOFT_DRIVERS=null

display=()
if [ -z "${DISPLAY:-}" ]; then
	display=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi
status=0
# The other subsystems' test programs are not built here; ctest lists them as *_NOT_BUILT
"${display[@]}" ctest --test-dir "$build" --output-on-failure -j "$test_jobs" -E '_NOT_BUILT$' || status=1

reports=0
shopt -s nullglob
files=("$logs"/report.*)
if [ ${#files[@]} -gt 0 ]; then
	reports=$(cat "${files[@]}" | grep -c '^WARNING: ThreadSanitizer' || true)
fi
echo
echo "=== ThreadSanitizer: $reports report(s) in the project's code or its other libraries"
if [ "$reports" -gt 0 ]; then
	grep -l '^WARNING: ThreadSanitizer' "${files[@]}"
	status=1
fi
# "ThreadSanitizer: Matched N suppressions" is followed by lines "<count> <kind>:<pattern>"
echo "=== Suppressed reports (tools/tsan.supp), by program and pattern:"
matched=$(for file in "${files[@]}"; do
	program=${file##*/report.}
	awk -v program="${program%.*}" '/^ThreadSanitizer: Matched/ { inside = 1; next }
	     inside && /^[0-9]+ [a-z_]+:/ { print program, $2, $1; next }
	     { inside = 0 }' "$file"
done)
if [ -n "$matched" ]; then
	echo "$matched" | awk '{ count[$1 " " $2] += $3 } END { for(k in count) printf "%8d %s\n", count[k], k }' | sort -k2
	echo "$matched" | awk '{ count[$2] += $3; total += $3 }
		END { for(p in count) printf "%8d %s in all programs\n", count[p], p; printf "%8d in all\n", total }'
else
	echo "       0 in all"
fi
exit $status
