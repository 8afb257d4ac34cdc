#!/usr/bin/env bash
# Builds every fuzz target with clang in its own build directory, with the address sanitizer
# and the undefined-behaviour checks of the sanitizer build, and runs each fuzz_* program for
# the given number of seconds. Seeds come from fuzz/corpus/<name>/ when that
# folder exists, a dictionary from fuzz/<name>.dict; new inputs collect in the build
# directory's corpus, so the sources stay clean. Crash files land in the build directory.
#
#   fuzz/run.sh [seconds per target, default 60] [build directory, default build-fuzz] [name...]
#
# Names (such as "model" or "fuzz_model") pick some of the targets; without them every target runs.
# To share the machine, two runs can split the targets between them in one build directory:
# build once with FUZZ_BUILD_ONLY=1, then start both with FUZZ_NO_BUILD=1 so they do not build
# into the same directory at once.
#
# Exit status 0 when every target ran its time without a crash, 1 otherwise.
set -u

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${2:-$root/build-fuzz}
# Absolute, as each target runs from inside it
mkdir -p "$build" && build=$(cd "$build" && pwd)
jobs=${FUZZ_BUILD_JOBS:-3}

shift $(($# < 2 ? $# : 2))
targets=()
if [ $# -gt 0 ]; then
	for name in "$@"; do
		name=${name#fuzz_}
		if [ ! -f "$root/fuzz/$name.cpp" ]; then
			echo "No fuzz target $name in $root/fuzz"
			exit 1
		fi
		targets+=("fuzz_$name")
	done
else
	for source in "$root"/fuzz/*.cpp; do
		name=$(basename "$source" .cpp)
		targets+=("fuzz_$name")
	done
fi
if [ ${#targets[@]} -eq 0 ]; then
	echo "No fuzz targets in $root/fuzz"
	exit 1
fi

if [ -z "${FUZZ_NO_BUILD:-}" ]; then
	cmake -S "$root" -B "$build" -DBURROW_FUZZ=ON -DBURROW_TESTS=OFF -DBURROW_BENCH=OFF \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
fi
# A finding of the undefined-behaviour checks shows where it came from
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
failed=()
for target in "${targets[@]}"; do
	# One target that does not build must not keep the others from running
	if [ -n "${FUZZ_NO_BUILD:-}" ] && [ -x "$build/fuzz/$target" ]; then
		:
	elif ! cmake --build "$build" -j"$jobs" --target "$target" >"$build/$target.build.log" 2>&1; then
		tail -n 20 "$build/$target.build.log"
		echo "    $target does not build (log: $build/$target.build.log)"
		failed+=("$target")
		continue
	fi
	[ -n "${FUZZ_BUILD_ONLY:-}" ] && continue
	program="$build/fuzz/$target"
	name=${target#fuzz_}
	work="$build/corpus/$name"
	artifacts="$build/artifacts/$name/"
	mkdir -p "$work" "$artifacts"
	arguments=(-max_total_time="$seconds" -close_fd_mask=3 -rss_limit_mb=2560 -timeout=20
		-artifact_prefix="$artifacts" -print_final_stats=1)
	[ -f "$root/fuzz/$name.dict" ] && arguments+=(-dict="$root/fuzz/$name.dict")
	corpora=("$work")
	[ -d "$root/fuzz/corpus/$name" ] && corpora+=("$root/fuzz/corpus/$name")

	echo "=== $target for $seconds s"
	if (cd "$build" && "$program" "${arguments[@]}" "${corpora[@]}" 2>"$build/$target.log"); then
		grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$build/$target.log"
		echo "    $target passed"
	else
		tail -n 40 "$build/$target.log"
		echo "    $target FAILED (log: $build/$target.log, inputs: $artifacts)"
		failed+=("$target")
	fi
done

if [ -n "${FUZZ_BUILD_ONLY:-}" ] && [ ${#failed[@]} -eq 0 ]; then
	echo "Built ${#targets[@]} fuzz targets"
	exit 0
fi
if [ ${#failed[@]} -ne 0 ]; then
	echo "Failed: ${failed[*]}"
	exit 1
fi
echo "All ${#targets[@]} fuzz targets passed"
