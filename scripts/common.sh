# Shared paths for the project's scripts (sourced, not run).
# DRAVION_ARCH picks the target: x86_64 (the default, a 64-bit Windows program) or i686 (32-bit).
# Each target has its own build folder, Wine prefix and dependency cache.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ARCH=${DRAVION_ARCH:-x86_64}
case "$ARCH" in
  x86_64) WINEARCH=win64; WINE_LOADER=/usr/lib/wine/wine64; WINE_SERVER=/usr/lib/wine/wineserver64 ;;
  i686)   WINEARCH=win32; WINE_LOADER=/usr/lib/wine/wine;   WINE_SERVER=/usr/lib/wine/wineserver32 ;;
  *) echo "DRAVION_ARCH must be x86_64 or i686, not '$ARCH'" >&2; exit 2 ;;
esac
TRIPLE=$ARCH-w64-mingw32
BUILD=${DRAVION_BUILD:-$ROOT/build/$ARCH}
CACHE=${DRAVION_CACHE:-/var/cache/dravion}
JPEG_VER=2.1.5
PNG_VER=1.6.39
TIFF_VER=4.5.0
DEPS=$CACHE/deps-$ARCH-jpeg$JPEG_VER-png$PNG_VER-tiff$TIFF_VER-v2
export DRAVION_DEPS=$DEPS DRAVION_ARCH=$ARCH
# Debian's `wine` wrapper prefers the 32-bit loader whenever it is installed: every call names the
# target's own loader and server.
export WINEARCH WINEDEBUG=-all WINELOADER=$WINE_LOADER WINESERVER=$WINE_SERVER
export WINEPREFIX=$BUILD/wineprefix

wine_run() { "$WINE_LOADER" "$@"; }
wine_server() { "$WINE_SERVER" "$@"; }

# True when this machine's kernel runs 32-bit x86 programs: a 96-byte static ELF that exits with 7.
host_runs_32bit() {
  local probe rc=0
  probe=$(mktemp)
  printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08'`
        `'\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00'`
        `'\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x60\x00\x00\x00\x60\x00\x00\x00'`
        `'\x05\x00\x00\x00\x00\x10\x00\x00\xb8\x01\x00\x00\x00\xbb\x07\x00\x00\x00\xcd\x80' >"$probe"
  chmod +x "$probe"
  "$probe" 2>/dev/null || rc=$?
  rm -f "$probe"
  [ "$rc" = 7 ]
}

# The 32-bit target needs a host that runs 32-bit programs (32-bit Wine is one).
require_runnable_target() {
  if [ "$ARCH" = i686 ] && ! host_runs_32bit; then
    echo "DRAVION_ARCH=i686: this machine's kernel runs no 32-bit program, so 32-bit Wine cannot start here; use the default 64-bit target" >&2
    exit 3
  fi
}

# Runs scripts/setup unless every tool and the dependency cache are present.
ensure_setup() {
  if [ -f "$DEPS/.done" ] && command -v "$TRIPLE-g++-posix" >/dev/null && [ -x "$WINE_LOADER" ] \
     && [ -x "$WINE_SERVER" ] && command -v Xvfb >/dev/null && command -v ninja >/dev/null \
     && command -v ffprobe >/dev/null && command -v ccache >/dev/null; then
    return
  fi
  "$ROOT/scripts/setup"
}

# A compiler cache beside the dependency cache, shared by every clone and build folder of this
# machine (paths inside the clone are made relative, so another clone's objects serve).
use_compiler_cache() {
  command -v ccache >/dev/null || return 1
  export CCACHE_DIR=${CCACHE_DIR:-$CACHE/ccache} CCACHE_BASEDIR=$ROOT CCACHE_NOHASHDIR=1
  mkdir -p "$CCACHE_DIR" 2>/dev/null || return 1
  ccache -M 10G >/dev/null 2>&1 || true
}

configure_and_build() {
  if [ ! -f "$BUILD/build.ninja" ]; then
    local launcher=()
    use_compiler_cache && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-$ARCH.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DDRAVION_DEPS="$DEPS" -DDRAVION_WINELOADER="$WINE_LOADER" \
      -DDRAVION_WINESERVER="$WINE_SERVER" "${launcher[@]}" >/dev/null
  else
    use_compiler_cache || true
  fi
  cmake --build "$BUILD" -j "$(nproc)" "$@"
}

# The build's own Wine prefix, made once, with the Japanese fonts: the faces the dialogs, the
# status bar and the program's own texts ask for (the shell dialog faces, which the bars' and
# dialogs' default fonts name, and what Wine maps them to) are replacements for the CJK font, so
# that kana never depend on which fallback font the machine happens to have. Raise
# WINEPREFIX_VERSION when the set-up changes: older prefixes are then made anew.
# The English dialogs name the Latin face of English systems, which maps to a proportional Latin font
# (the CJK font's Latin letters are all one width and far wider).
WINEPREFIX_VERSION=4
CJK_FONT=IPAGothic
CJK_FACES=("MS UI Gothic" "ＭＳ ゴシック" "ＭＳ　ゴシック" "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma" "MS Sans Serif"
           "Segoe UI")
LATIN_FONT="DejaVu Sans"
LATIN_FACES=("Microsoft Sans Serif")
ensure_wineprefix() {
  local marker="$WINEPREFIX/.dravion-ready"
  if [ "$(cat "$marker" 2>/dev/null)" != "$WINEPREFIX_VERSION" ]; then
    echo "[wine] creating $WINEARCH prefix $WINEPREFIX"
    rm -rf "$WINEPREFIX"
    wine_run wineboot -i >/dev/null 2>&1 || true
    wine_server -w
    local key='HKCU\Software\Wine\Fonts\Replacements' face
    for face in "${CJK_FACES[@]}"; do
      wine_run reg add "$key" /v "$face" /d "$CJK_FONT" /f >/dev/null 2>&1
    done
    for face in "${LATIN_FACES[@]}"; do
      wine_run reg add "$key" /v "$face" /d "$LATIN_FONT" /f >/dev/null 2>&1
    done
    # No crash dialog: a crashing test must end, not wait for a click.
    wine_run reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    wine_server -w
    echo "$WINEPREFIX_VERSION" >"$marker"
  fi
  register_build_dll "$SIM_CAPTURE_VERSION" DravionSimCapture simcapture register_by_regsvr32
  register_build_dll "$TEST_CODEC_VERSION" DravionTestCodec testcodec register_as_vidc_driver
  register_build_dll "$AVI_READER_VERSION" DravionAviReader avireader register_by_regsvr32
}

# Window tests each run in a copy of the build's prefix (tests/support/window_test.sh), taken from
# this snapshot of it: nobody runs Wine in the snapshot, so a copy never catches the registry half
# saved by the unit tests' wineserver. Taken again when the prefix's set-up markers change.
snapshot_wineprefix() {
  local snapshot=$BUILD/wineprefix-template stamp
  stamp=$(cat "$WINEPREFIX"/.dravion-* 2>/dev/null | md5sum)
  [ "$(cat "$snapshot/.dravion-snapshot" 2>/dev/null)" = "$stamp" ] && return
  wine_server -w
  rm -rf "$snapshot" "$snapshot.new"
  cp -a "$WINEPREFIX" "$snapshot.new"
  echo "$stamp" >"$snapshot.new/.dravion-snapshot"
  mv "$snapshot.new" "$snapshot"
}

# Busy loops on half the cores at normal priority (scripts/test --busy): the tests must pass on a
# loaded machine as on a quiet one. Each loop also ends by itself once this script is gone, should
# it be killed before its trap runs.
BUSY_PIDS=()
start_busy_loops() {
  local n=$(( $(nproc) / 2 )) i
  [ "$n" -ge 1 ] || n=1
  for i in $(seq "$n"); do
    bash -c 'while kill -0 "$1" 2>/dev/null; do for ((i = 0; i < 100000; i++)); do :; done; done' busy $$ &
    BUSY_PIDS+=($!)
  done
  echo "[busy] $n busy loops (of $(nproc) cores): ${BUSY_PIDS[*]}"
}

stop_busy_loops() {
  [ ${#BUSY_PIDS[@]} -gt 0 ] || return 0
  kill "${BUSY_PIDS[@]}" 2>/dev/null
  wait "${BUSY_PIDS[@]}" 2>/dev/null || true  # killed loops end with 143; errexit must not take that for the run's status
  BUSY_PIDS=()
}

# The project's own Windows modules that the prefix needs, each registered once per version and
# path: `register_build_dll VERSION TARGET MARKER HOW` builds $BUILD/TARGET.dll when missing, runs
# `HOW <its Windows path>` and records "VERSION path" in $WINEPREFIX/.dravion-MARKER (raise a
# module's version when its registration changes), so a prefix made anew or another build folder
# registers it again.
register_build_dll() {
  local version=$1 target=$2 marker="$WINEPREFIX/.dravion-$3" how=$4
  local dll="$BUILD/$target.dll"
  local want="$version $dll"
  [ "$(cat "$marker" 2>/dev/null)" = "$want" ] && [ -f "$dll" ] && return
  [ -f "$dll" ] || cmake --build "$BUILD" --target "$target" >/dev/null
  if ! "$how" "Z:${dll//\//\\}" </dev/null >/dev/null 2>&1; then
    echo "[wine] registering $dll failed" >&2
    return 1
  fi
  wine_server -w
  echo "$want" >"$marker"
}

# A COM server registers itself: its DllRegisterServer, run by this target's regsvr32.
register_by_regsvr32() { wine_run regsvr32 /s "$1"; }

# A Video for Windows codec driver is the value "vidc.DVLS" of the prefix's Drivers32 key, which
# names the driver by its path.
register_as_vidc_driver() {
  wine_run reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Drivers32' /v vidc.DVLS /t REG_SZ /d "$1" /f
}

# The simulated DirectShow capture source (DravionSimCapture.dll): its classes, and the filter in
# the video input device category.
SIM_CAPTURE_VERSION=1
# The lossless test compressor (DravionTestCodec.dll).
TEST_CODEC_VERSION=1
# The AVI reader (DravionAviReader.dll) stands in for the platform's AVI splitter, which under this
# Wine needs GStreamer plugins the host may lack: registered as a filter with a merit above that
# splitter's.
AVI_READER_VERSION=2

XVFB_PID=""
# Starts a private Xvfb display unless one is given and usable.
start_xvfb() {
  if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ] && xdpyinfo >/dev/null 2>&1; then return; fi
  start_private_xvfb $(seq 91 120)
}

# Starts an Xvfb display of its own on the first of the given numbers that it can take, and exports
# DISPLAY. Another Xvfb (of this clone or another) may take a number at the same moment: ours must
# be the one alive and the one holding the lock, or the tests would run on (and outlive) someone
# else's display.
start_private_xvfb() {
  local n
  for n in "$@"; do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    export DISPLAY=":$n"
    for _ in $(seq 100); do
      kill -0 "$XVFB_PID" 2>/dev/null || break
      if xdpyinfo >/dev/null 2>&1; then
        [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" = "$XVFB_PID" ] && return
        break
      fi
      sleep 0.1
    done
    # Ours lost the number (another took it at the same moment) and has ended already, or it is
    # still starting: either way the next number. A kill that finds it gone is no failure of the
    # caller's script (which may run with errexit).
    kill "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  done
  echo "could not start Xvfb" >&2; return 1
}

stop_xvfb() {
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  XVFB_PID=""
}

# Starts a persistent wineserver and Wine's background services with their output detached, so that
# they do not hold the pipes of the programs (ctest) that run Windows programs later.
start_wine_services() {
  wine_server -p </dev/null >/dev/null 2>&1 || true  # a server already running is fine
  wine_run wineboot </dev/null >/dev/null 2>&1 || true
}

stop_wine_services() {
  wine_server -k >/dev/null 2>&1 || true
}
