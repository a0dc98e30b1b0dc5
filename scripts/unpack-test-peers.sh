#!/usr/bin/env bash
# Unpacks the test peers that must not be installed: Debian's pure-ftpd, whose installed
# package would start an FTP service on port 21 for the machine's accounts.  The suites run
# the unpacked server themselves, on loopback and a high port.  Needs the package lists
# that install-deps.sh brought up to date.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
peers="$root/.cache/peers"
package=${PENDARA_PEER_PACKAGE:-pure-ftpd}
# Debian's vsftpd, the suites' third FTP server, comes the same way (its package would start
# a service too).
[ -n "${PENDARA_PEER_PACKAGE:-}" ] || PENDARA_PEER_PACKAGE=vsftpd "$0"
version=$(apt-cache policy "$package" | sed -n 's/^ *Candidate: *//p')
if [ -z "$version" ] || [ "$version" = "(none)" ]; then
    echo "unpack-test-peers: no Debian package $package to be had" >&2
    exit 1
fi
target="$peers/$package"
if [ "$(cat "$target/.version" 2>/dev/null)" = "$version" ]; then
    exit 0
fi
scratch=$(mktemp -d)
# apt-get download writes as its own sandbox user when run by root
[ "$(id -u)" -ne 0 ] || chown _apt "$scratch" 2>/dev/null || true
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && apt-get download -q "$package=$version")
rm -rf "$target"
mkdir -p "$target"
dpkg-deb -x "$scratch"/"$package"_*.deb "$target"
echo "$version" > "$target/.version"
echo "unpack-test-peers: $package $version in $target"
