#!/usr/bin/env bash
# Installs what building, running and the tests need, unpacks the servers the tests run as
# peers, builds everything and runs every test suite.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PENDARA_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh" --tests
"$root/scripts/unpack-test-peers.sh"
"$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure --parallel "${PENDARA_TEST_JOBS:-$(nproc)}" "$@"
