# Shared paths for the project's scripts (sourced, not run).
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${DRAVION_BUILD:-$ROOT/build}
CACHE=${DRAVION_CACHE:-/var/cache/dravion}
JPEG_VER=2.1.5
PNG_VER=1.6.39
TIFF_VER=4.5.0
DEPS=$CACHE/deps-jpeg$JPEG_VER-png$PNG_VER-tiff$TIFF_VER-v1
export DRAVION_DEPS=$DEPS
export WINEARCH=win32 WINEDEBUG=-all
export WINEPREFIX=${WINEPREFIX:-$BUILD/wineprefix}

# Runs scripts/setup unless every tool and the dependency cache are present.
ensure_setup() {
  if [ -f "$DEPS/.done" ] && command -v i686-w64-mingw32-g++-posix >/dev/null && command -v wine >/dev/null \
     && command -v Xvfb >/dev/null && command -v ninja >/dev/null; then
    return
  fi
  "$ROOT/scripts/setup"
}

configure_and_build() {
  if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DDRAVION_DEPS="$DEPS" >/dev/null
  fi
  cmake --build "$BUILD" "$@"
}

# The build's own 32-bit Wine prefix, made once, with the Japanese font substitutes.
ensure_wineprefix() {
  if [ ! -f "$WINEPREFIX/.dravion-ready" ]; then
    echo "[wine] creating prefix $WINEPREFIX"
    rm -rf "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
    local key='HKCU\Software\Wine\Fonts\Replacements'
    wine reg add "$key" /v "MS UI Gothic" /d "IPAGothic" /f >/dev/null 2>&1
    wine reg add "$key" /v "ＭＳ ゴシック" /d "IPAGothic" /f >/dev/null 2>&1
    # No crash dialog: a crashing test must end, not wait for a click.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.dravion-ready"
  fi
}

XVFB_PID=""
# Starts a private Xvfb display unless one is given and usable.
start_xvfb() {
  if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ] && xdpyinfo >/dev/null 2>&1; then return; fi
  local n
  for n in $(seq 91 120); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    export DISPLAY=":$n"
    # Another Xvfb may have taken the number at the same moment: ours must be the one alive and
    # the one holding the lock, or the tests would run on (and outlive) someone else's display.
    for _ in $(seq 50); do
      kill -0 "$XVFB_PID" 2>/dev/null || break
      if xdpyinfo >/dev/null 2>&1; then
        [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" = "$XVFB_PID" ] && return
        break
      fi
      sleep 0.1
    done
    kill "$XVFB_PID" 2>/dev/null; XVFB_PID=""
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
  wineserver -p </dev/null >/dev/null 2>&1
  wine wineboot </dev/null >/dev/null 2>&1 || true
}

stop_wine_services() {
  wineserver -k >/dev/null 2>&1 || true
}
