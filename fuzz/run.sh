#!/usr/bin/env bash
# Builds every fuzz target with clang in its own build directory and runs each fuzz_*
# program for the given number of seconds. Seeds come from fuzz/corpus/<name>/ when that
# folder exists, a dictionary from fuzz/<name>.dict; new inputs collect in the build
# directory's corpus, so the sources stay clean. Crash files land in the build directory.
#
#   fuzz/run.sh [seconds per target, default 60] [build directory, default build-fuzz]
#
# Exit status 0 when every target ran its time without a crash, 1 otherwise.
set -u

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${2:-$root/build-fuzz}
jobs=${FUZZ_BUILD_JOBS:-3}

targets=()
for source in "$root"/fuzz/*.cpp; do
	name=$(basename "$source" .cpp)
	targets+=("fuzz_$name")
done
if [ ${#targets[@]} -eq 0 ]; then
	echo "No fuzz targets in $root/fuzz"
	exit 1
fi

cmake -S "$root" -B "$build" -DBURROW_FUZZ=ON -DBURROW_TESTS=OFF -DBURROW_BENCH=OFF \
	-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
failed=()
for target in "${targets[@]}"; do
	# One target that does not build must not keep the others from running
	if ! cmake --build "$build" -j"$jobs" --target "$target" >"$build/$target.build.log" 2>&1; then
		tail -n 20 "$build/$target.build.log"
		echo "    $target does not build (log: $build/$target.build.log)"
		failed+=("$target")
		continue
	fi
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

if [ ${#failed[@]} -ne 0 ]; then
	echo "Failed: ${failed[*]}"
	exit 1
fi
echo "All ${#targets[@]} fuzz targets passed"
