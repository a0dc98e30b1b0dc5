#!/usr/bin/env bash
# Installs the Debian packages, builds, and runs the pendant program in a window against the
# simulated controller, with the controller's FTP service on 127.0.0.1:7777.
#
#   scripts/run-pendant.sh [--pc] [--no-install]
#
#   --pc          the PC teach pendant's layout (1022 x 530) instead of the pendant's (800 x 480)
#   --no-install  skip the package installation (it needs root or sudo)
#
# Settings (environment):
#   PENDARA_BUILD_DIR      build folder (default: ./build)
#   PENDARA_FTP_PASSWORD   password of the controller's FTP account "robot" (default: 123456)
#
# Everything the run writes stays below <build>/pendant: the working folder work/ (logs,
# configuration), the controller's file store controller/ftp/ (which the simulated controller
# seeds when the program starts: the pendant software package in Pendara/, its package list
# robot/teach_ver/tversion.ini, the parameter folders) and the pendant's own folders.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${PENDARA_BUILD_DIR:-$root/build}"
install=1
pendant_layout=""
for arg in "$@"; do
    case "$arg" in
        --pc) pendant_layout=0 ;;
        --no-install) install=0 ;;
        -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
        *) echo "run-pendant: unknown argument $arg" >&2; exit 2 ;;
    esac
done

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<MSG
run-pendant: there is no display to open the window on.
Run it under a virtual X server instead, for example:

    xvfb-run -a -s "-screen 0 1280x800x24" scripts/run-pendant.sh $*

(xvfb-run comes with the Debian package xvfb, which scripts/install-deps.sh installs.)
MSG
    exit 2
fi

[ "$install" -eq 0 ] || "$root/scripts/install-deps.sh"
PENDARA_BUILD_DIR="$build" "$root/scripts/build.sh"

# The simulated pendant's folders.
sandbox="$build/pendant"
work="$sandbox/work"
store="$sandbox/controller/ftp"
mkdir -p "$work/config" "$store/Pendara" "$sandbox/tmp" "$sandbox/home/vyx/vyxdata" "$sandbox/home/vyx/vyxcfg"
[ -f "$work/TeachPadVersion.ini" ] || printf '[TeachPadVersion]\nVersion=TP_V2.6.1\n' > "$work/TeachPadVersion.ini"
# Nobody reads the simulated controller's call logs back here; kept, they grow all day.
[ -f "$work/PendaraSim.json" ] || printf '{ "keepLogs": false }\n' > "$work/PendaraSim.json"
# The working folder holds the layout files and the technology plug-ins the program loads by
# file name; link them from the build so a rebuild is picked up.
mkdir -p "$work/static_config"
ln -sfn "$build/bin/static_config/layout" "$work/static_config/layout"
for plugin in libMarlish.so libTernoval.so; do
    ln -sf "$build/bin/$plugin" "$work/$plugin"
done
runtime="${XDG_RUNTIME_DIR:-$sandbox/runtime}"
mkdir -p -m 700 "$runtime"

# The FTP password goes to the server through a file only this user can read: never on a
# command line, never printed.
password_file="$sandbox/ftp-password"
( umask 077; printf '%s' "${PENDARA_FTP_PASSWORD:-123456}" > "$password_file" )

ftp_pid=""
ready_file="$sandbox/ftp-ready"
cleanup() {
    if [ -n "$ftp_pid" ] && kill -0 "$ftp_pid" 2>/dev/null; then
        kill -TERM "$ftp_pid" 2>/dev/null || true
        wait "$ftp_pid" 2>/dev/null || true
    fi
    rm -f "$ready_file"
}
trap cleanup EXIT

# Debian's own python3: the one that imports pyftpdlib.
rm -f "$ready_file"
/usr/bin/python3 "$root/platform/Simulator/ftp/serve_ftp_store.py" \
    --root "$store" --port 7777 --user robot --password-file "$password_file" > "$ready_file" &
ftp_pid=$!
for _ in $(seq 1 100); do
    grep -q '^READY' "$ready_file" 2>/dev/null && break
    kill -0 "$ftp_pid" 2>/dev/null || { echo "run-pendant: the FTP server did not start (is port 7777 in use?)" >&2; exit 1; }
    sleep 0.1
done
grep -q '^READY' "$ready_file" || { echo "run-pendant: the FTP server did not get ready" >&2; exit 1; }
echo "run-pendant: controller FTP service on 127.0.0.1:7777 (user robot), store $store"

status=0
(
    cd "$work"
    export PENDARA_SANDBOX="$sandbox"
    export PENDARA_FTP_ROOT="$store"
    export XDG_RUNTIME_DIR="$runtime"
    export QML2_IMPORT_PATH="$build/qml${QML2_IMPORT_PATH:+:$QML2_IMPORT_PATH}"
    export QT_PLUGIN_PATH="$build/plugins${QT_PLUGIN_PATH:+:$QT_PLUGIN_PATH}"
    export QT_QUICK_BACKEND="${QT_QUICK_BACKEND:-software}"
    export PENDARA_FTP_PASSWORD="${PENDARA_FTP_PASSWORD:-123456}"
    [ -z "$pendant_layout" ] || export PENDARA_IS_PENDANT="$pendant_layout"
    exec "$build/bin/Pendara"
) || status=$?
echo "run-pendant: Pendara ended with $status (log: $work/log/)"
exit "$status"
