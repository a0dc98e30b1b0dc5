#!/usr/bin/env bash
# Fuzzes the belt configuration file reader, the controller record decoder and the FTP
# client's reply and listing parsers with clang's libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer.
#   scripts/fuzz.sh [seconds per target, default 60] [target...]
# Targets: FollowCraftFile, ControllerRecords, FtpReplies.  Findings land in build-fuzz/findings/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PENDARA_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(FollowCraftFile ControllerRecords FtpReplies)

CC=clang CXX=clang++ cmake -S "$root/tests/fuzz/libfuzzer" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --parallel "${PENDARA_JOBS:-4}"

declare -A corpus=([FollowCraftFile]=file [ControllerRecords]=records [FtpReplies]=ftp)
mkdir -p "$build/findings"
for t in "${targets[@]}"; do
    work="$build/corpus-$t"
    mkdir -p "$work"
    cp -n "$root/tests/fuzz/corpus/${corpus[$t]}/"* "$work/" 2>/dev/null || true
    # Files the fuzzer writes stay in the sandbox of this run.
    (cd "$build" && PENDARA_SANDBOX="$build" "$build/fuzz_$t" -max_total_time="$seconds" \
        -artifact_prefix="$build/findings/$t-" -print_final_stats=1 "$work")
done
