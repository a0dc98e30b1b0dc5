#!/usr/bin/env bash
# The safety suites against planted faults: each patch of tests/mutations/ plants one fault
# in the hold-to-run line, the safety wishes or the panel's handlers.  Each is applied in
# turn to a scratch copy of the working tree (<build>/plants/tree), the safety suites are
# built there (<build>/plants/build, the plain build's fonts reused) and run; a plant that
# passes them all is a hole in the net, and so is a patch that no longer applies or builds.
#
#     scripts/safety-mutations.sh [plant name ...]     (default: every patch)
#
# First the copy is checked without a plant: the suites must pass.  Prints a table of plant
# and the runs that caught it; exits 1 when a plant was not caught.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PENDARA_BUILD_DIR:-$root/build}"
plants="$root/tests/mutations"
scratch="$build/plants"
tree="$scratch/tree"
out="$scratch/build"
jobs="${PENDARA_JOBS:-6}"
suites=(tst_SafetyProperties tst_LatestWish)
pattern='^(tst_SafetyProperties|tst_LatestWish)'

names=("$@")
if ((${#names[@]} == 0)); then
    for p in "$plants"/*.patch; do names+=("$(basename "$p" .patch)"); done
fi
for n in "${names[@]}"; do
    [[ -f "$plants/$n.patch" ]] || { echo "no plant $n in $plants" >&2; exit 2; }
done

# The copy: the working tree's sources as they are now, without builds and git's own; newer
# than anything built before (an earlier run may have been stopped with a plant built in).
mkdir -p "$tree"
find "$tree" -mindepth 1 -maxdepth 1 -exec rm -rf {} +
tar -C "$root" --exclude='./build*' --exclude='./.git' --exclude='./.cache' -cf - . | tar -C "$tree" -xmf -
fonts=()
[[ -f "$build/src/Core/fonts/RobotoMono-Regular.ttf" ]] && fonts=("-DPENDARA_FONT_SOURCE_DIR=$build/src/Core/fonts")
cmake -S "$tree" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${fonts[@]}" >"$scratch/configure.log"

# Runs the suites; prints the runs that failed (empty: all passed).  1 when the build failed.
runSuites() {
    local log="$1"
    if ! cmake --build "$out" --parallel "$jobs" --target "${suites[@]}" >"$log.build" 2>&1; then
        return 1
    fi
    ctest --test-dir "$out" -R "$pattern" --parallel 4 --output-on-failure >"$log" 2>&1 || true
    # The runs that failed and, for the plain rows, the rows.
    sed -En 's/^[[:space:]]*[0-9]+ - ([^ ]+) \(.*/\1/p' "$log" | tr '\n' ' '
    { grep -Eo '^\[  FAILED  \] [A-Za-z]+\.[A-Za-z]+ \(' "$log" || true; } |
        sed -E 's/^\[  FAILED  \] ([^ ]+) \(/[\1]/' | sort -u | tr '\n' ' '
    return 0
}

echo "== without a plant"
if ! caught="$(runSuites "$scratch/none.log")"; then
    echo "the copy does not build: $scratch/none.log.build" >&2
    exit 1
fi
if [[ -n "$caught" ]]; then
    echo "the suites fail without a plant: $caught (see $scratch/none.log)" >&2
    exit 1
fi

table=()
holes=0
for n in "${names[@]}"; do
    echo "== $n"
    if ! patch -d "$tree" -p1 --forward --silent <"$plants/$n.patch"; then
        table+=("$n | does not apply")
        holes=1
        continue
    fi
    if ! caught="$(runSuites "$scratch/$n.log")"; then
        table+=("$n | does not build ($scratch/$n.log.build)")
        holes=1
    elif [[ -z "$caught" ]]; then
        table+=("$n | NOT CAUGHT")
        holes=1
    else
        table+=("$n | $caught")
    fi
    patch -d "$tree" -p1 -R --silent <"$plants/$n.patch"
done

echo
echo "plant | caught by"
printf '%s\n' "${table[@]}"
exit "$holes"
