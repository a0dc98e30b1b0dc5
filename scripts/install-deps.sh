#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
packages=$(grep -v '^\s*#' "$here/debian-packages.txt" | grep -v '^\s*$' | sort -u | xargs)
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends $packages
