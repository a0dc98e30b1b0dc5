#!/usr/bin/env bash
# Unpacks the servers the tests run as real peers into .cache/peers/<package>/, rather than
# installing them: an installed one would start a network service for the machine's
# accounts (pure-ftpd an FTP service on port 21, openssh-server an SSH service on port 22).
# The suites run the unpacked servers themselves, each with its own configuration, on
# loopback and a high port.  Their libraries come with the test packages
# (scripts/debian-test-packages.txt).  Needs the package lists that install-deps.sh brought
# up to date; a package already unpacked at its candidate version is left as it is.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
peers="$root/.cache/peers"

# One package a line.
packages=(
    pure-ftpd
    openssh-server
    vsftpd
)

unpack() {
    local package="$1" version target scratch
    version=$(apt-cache policy "$package" | sed -n 's/^ *Candidate: *//p')
    if [ -z "$version" ] || [ "$version" = "(none)" ]; then
        echo "unpack-test-peers: no Debian package $package to be had" >&2
        return 1
    fi
    target="$peers/$package"
    if [ "$(cat "$target/.version" 2>/dev/null)" = "$version" ]; then
        return 0
    fi
    scratch=$(mktemp -d)
    # apt-get download writes as its own sandbox user when run by root
    [ "$(id -u)" -ne 0 ] || chown _apt "$scratch" 2>/dev/null || true
    if ! (cd "$scratch" && apt-get download -q "$package=$version"); then
        rm -rf "$scratch"
        return 1
    fi
    rm -rf "$target"
    mkdir -p "$target"
    dpkg-deb -x "$scratch"/"$package"_*.deb "$target"
    rm -rf "$scratch"
    echo "$version" > "$target/.version"
    echo "unpack-test-peers: $package $version in $target"
}

for package in "${packages[@]}"; do
    unpack "$package"
done
