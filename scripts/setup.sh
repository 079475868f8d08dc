# Shared by the scripts: installs what is missing, then configures and
# builds. Source it; it defines functions only.

BuildPackages="build-essential pkg-config cmake libsdl2-dev libgtest-dev"
TestPackages="xvfb openbox x11-utils python3-xlib clang clang-format weston libdecor-0-plugin-1-cairo"

MissingPackages() {
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$' ||
      printf '%s ' "$package"
  done
}

# Installs the named Debian packages that are not installed yet.
InstallPackages() {
  local missing
  missing=$(MissingPackages "$@")
  [ -z "$missing" ] && return 0
  echo "Installing: $missing"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo="sudo"
    else
      echo "Please install these Debian packages first: $missing" >&2
      exit 1
    fi
  fi
  # shellcheck disable=SC2086
  if ! { $sudo apt-get update -q &&
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q $missing; }; then
    echo "Could not install: $missing" >&2
    exit 1
  fi
}

# Build DIR [CMAKE-ARGS...]: configures DIR (Release unless the arguments
# say otherwise) and builds everything in it. A build with compiler
# warnings fails: the code is meant to build without any.
Build() {
  local dir=$1
  shift
  echo "== building $dir"
  mkdir -p "$dir"
  local log="$dir/build.log"
  if ! { cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" &&
    cmake --build "$dir" -j "$(nproc)"; } >"$log" 2>&1; then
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
