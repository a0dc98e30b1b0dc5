#!/usr/bin/env bash
# Installs the Debian packages that building and running need (scripts/debian-packages.txt),
# with --tests also those the tests need (scripts/debian-test-packages.txt).
#
#   scripts/install-deps.sh [--tests]
#
# Another package manager may hold the package locks for minutes (unattended upgrades on a
# fresh desktop, apt in a second terminal): the script waits for it, up to
# PENDARA_APT_LOCK_WAIT seconds (default 900), and says so, instead of failing at once.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
lists=("$here/debian-packages.txt")
for arg in "$@"; do
    case "$arg" in
        --tests) lists+=("$here/debian-test-packages.txt") ;;
        *) echo "install-deps: unknown argument $arg" >&2; exit 2 ;;
    esac
done
packages=$(cat "${lists[@]}" | grep -v '^\s*#' | grep -v '^\s*$' | sort -u | xargs)
export DEBIAN_FRONTEND=noninteractive
wait_s="${PENDARA_APT_LOCK_WAIT:-900}"

# apt-get install waits for dpkg's lock itself (and tells which process holds it); apt-get
# update does not wait for the lock of the package lists, so it is tried again while that
# lock is what stops it.
update() {
    local errors waited=0
    errors="$(mktemp)"
    while ! $sudo apt-get -o "DPkg::Lock::Timeout=$wait_s" update 2>"$errors"; do
        if ! grep -q 'Could not get lock' "$errors" || [ "$waited" -ge "$wait_s" ]; then
            cat "$errors" >&2
            rm -f "$errors"
            return 1
        fi
        if [ "$waited" -eq 0 ]; then
            echo "Another package manager is running ($(grep -m1 -o 'held by process.*' "$errors" || echo 'it holds the package lists')):" \
                 "waiting up to ${wait_s} s for it to finish..." >&2
        fi
        sleep 5
        waited=$((waited + 5))
    done
    cat "$errors" >&2
    rm -f "$errors"
}

update
$sudo apt-get -o "DPkg::Lock::Timeout=$wait_s" install -y --no-install-recommends $packages
