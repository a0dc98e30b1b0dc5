#!/usr/bin/env bash
# The safety property suite's random roads with fresh seeds, for longer than CI runs them:
#
#     scripts/safety-soak.sh [minutes (default 10)] [roads per seed (default 40)]
#
# builds the suite into the build folder (PENDARA_BUILD_DIR, default build/), then runs one
# seed after another until the time is up.  Each seed is printed before its run; a failure
# prints RapidCheck's reproduction string.  Exits 1 when any seed failed: add its road to the
# suite as a plain row.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PENDARA_BUILD_DIR:-$root/build}"
minutes="${1:-10}"
roads="${2:-40}"
[[ "$minutes" =~ ^[0-9]+$ && "$roads" =~ ^[0-9]+$ ]] || { echo "usage: $0 [minutes] [roads per seed]" >&2; exit 2; }
cmake --build "$build" --parallel "${PENDARA_JOBS:-4}" --target tst_SafetyProperties
seedTest="$(ctest --test-dir "$build" -N -R '^tst_SafetyProperties_seed' | sed -n 's/.*Test *#[0-9]*: *//p' | head -n 1)"
[[ -n "$seedTest" ]] || { echo "no random-road run of tst_SafetyProperties in $build" >&2; exit 2; }
end=$((SECONDS + minutes * 60))
failed=()
while ((SECONDS < end)); do
    seed="$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')"
    echo "== seed $seed, $roads roads"
    if ! PENDARA_SAFETY_RC_PARAMS="seed=$seed max_success=$roads noshrink=1" \
        ctest --test-dir "$build" -R "^${seedTest}\$" --output-on-failure --timeout $((roads * 30 + 120)); then
        failed+=("$seed")
    fi
done
if ((${#failed[@]})); then
    echo "failed seeds: ${failed[*]}"
    exit 1
fi
echo "every seed held"
