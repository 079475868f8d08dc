# Shared by the scripts: installs what is missing, then configures and
# builds. Source it; it defines functions only.

BuildPackages="build-essential pkg-config cmake libsdl2-dev libgtest-dev"
TestPackages="xvfb openbox x11-utils python3-xlib clang clang-format weston libdecor-0-plugin-1-cairo lintian man-db"

MissingPackages() {
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$' ||
      printf '%s ' "$package"
  done
}

# Runs a command as root: directly when we are, through sudo otherwise.
AsRoot() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    echo "Please run as root: $*" >&2
    exit 1
  fi
}

# Installs the named Debian packages that are not installed yet.
InstallPackages() {
  local missing
  missing=$(MissingPackages "$@")
  [ -z "$missing" ] && return 0
  echo "Installing: $missing"
  # shellcheck disable=SC2086
  if ! { AsRoot apt-get update -q &&
    AsRoot env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing; }; then
    echo "Could not install: $missing" >&2
    exit 1
  fi
}

# Configure DIR [CMAKE-ARGS...]: a Release build folder unless the arguments
# say otherwise.
Configure() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@"
}

# Build DIR [CMAKE-ARGS...]: configures DIR and builds everything in it,
# quietly unless it fails. A build with compiler warnings fails too: the
# code is meant to build without any.
Build() {
  local dir=$1
  shift
  echo "== building $dir"
  mkdir -p "$dir"
  local log="$dir/build.log"
  if ! { Configure "$dir" "$@" && cmake --build "$dir" -j "$(nproc)"; } >"$log" 2>&1; then
    cat "$log"
    echo "build failed in $dir" >&2
    exit 1
  fi
  if grep -q 'warning:' "$log"; then
    grep -A3 'warning:' "$log"
    echo "compiler warnings in $dir" >&2
    exit 1
  fi
}

# BuildPrograms DIR: configures DIR if it is new and builds the three
# programs only, showing the progress and any errors as they come.
BuildPrograms() {
  local dir=$1
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    Configure "$dir" || exit 1
  fi
  cmake --build "$dir" -j "$(nproc)" \
    --target vorlant-series vorlant-histogram vorlant-bifurcation || {
    echo "build failed in $dir" >&2
    exit 1
  }
}
