# shellcheck shell=bash
# Shared by the scripts: installs what is missing, then configures and
# builds. Source it; it defines functions and the package lists only.

# The lists are for the scripts that source this file.
# shellcheck disable=SC2034
# libwayland-bin brings wayland-scanner, which makes the xdg-shell code from
# wayland-protocols' description at build time; debhelper builds the Debian
# package (debian/) with dpkg-buildpackage, and man-db reads the installed
# manual pages.
BuildPackages=(build-essential pkg-config cmake libx11-dev libxrandr-dev libwayland-dev libwayland-bin
  wayland-protocols libdecor-0-dev libgtest-dev debhelper man-db)
# A private X screen with openbox, and the real-window tests' Python.
ScreenPackages=(xvfb openbox x11-utils python3-xlib)
# shellcheck disable=SC2034
# The Wayland desktops of the real-window tests (weston, sway, cage, mutter
# with dbus, wayfire), grim for their screenshots, and the cairo title bar
# plugin; i3, a tiling X window manager.
TestPackages=("${ScreenPackages[@]}" clang clang-format weston sway cage mutter grim dbus
  xwayland kwin-wayland libdecor-0-plugin-1-cairo lintian i3-wm wayfire)
# labwc, the Raspberry Pi's compositor, came with Debian 13: only where apt
# knows it (its desktop row is skipped elsewhere).
if apt-cache show labwc >/dev/null 2>&1; then TestPackages+=(labwc); fi

# mutter shows its screen only as a PipeWire stream: PipeWire, the session
# manager that links the stream to its reader, and GStreamer's reader.
TestPackages+=(pipewire wireplumber gstreamer1.0-pipewire gstreamer1.0-tools
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good)

# shellcheck disable=SC2034
# The web build (Debian's emscripten) and the browsers its tests drive:
# Chromium, Firefox ESR and WebKitGTK's WebDriver (under Xvfb), with the
# Linux programs' screen for the pictures to compare.
WebPackages=(emscripten chromium firefox-esr webkit2gtk-driver "${ScreenPackages[@]}")

# MissingPackages NAME...: prints the names that no installed package
# answers. A name counts as installed when an installed package provides it
# (a virtual or replaced package), which dpkg-query alone calls not
# installed. NAME may carry an architecture (libx11-dev:arm64); without one
# it means this system's own.
MissingPackages() {
  local native provided package arch
  native=$(dpkg --print-architecture)
  # "name arch" for every name an installed package provides; a version
  # such as "(= 2.32.54)" is dropped.
  provided=$(dpkg-query -W -f='${db:Status-Status} ${Architecture} ${Provides}\n' 2>/dev/null |
    awk '$1 == "installed" && NF > 2 {
      arch = $2
      $1 = $2 = ""
      n = split($0, names, ",")
      for (i = 1; i <= n; i++) {
        split(names[i], words, " ")
        print words[1], arch
      }
    }')
  for package in "$@"; do
    dpkg-query -W -f='${db:Status-Status}\n' "$package" 2>/dev/null | grep -qx installed &&
      continue
    arch=$native
    case $package in *:*) arch=${package##*:} ;; esac
    printf '%s\n' "$provided" |
      grep -qxF -e "${package%%:*} $arch" -e "${package%%:*} all" ||
      printf '%s ' "$package"
  done
}

# NoArguments SCRIPT [ARGUMENT...]: for a script that takes no arguments:
# -h or --help prints the comment at SCRIPT's top (up to "set -eu") and
# exits; any other argument says how to call it and exits with 2.
NoArguments() {
  local script=$1
  shift
  [ "$#" -eq 0 ] && return 0
  case $1 in
    -h | --help)
      sed -n '2,/^set -eu/p' "$script" | sed '$d; s/^# \{0,1\}//'
      echo "usage: $script"
      exit 0
      ;;
  esac
  echo "usage: $script (no arguments; --help says what it does)" >&2
  exit 2
}

# Runs a command as root: directly when we are, through sudo otherwise
# (RootAccess has made sure sudo lets us).
AsRoot() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  else
    sudo "$@"
  fi
}

# RootAccess WHAT COMMAND [NOTE...]: returns when this shell can run apt-get
# as root (as root, or through sudo, which may ask for the password first);
# otherwise says that WHAT needs root, what to do (COMMAND as root, with
# the NOTE words after it, or sudo for this user), and exits. sudo -v asks
# once, so the commands after it do not each ask again.
RootAccess() {
  [ "$(id -u)" -eq 0 ] && return 0
  local what=$1 command=$2 user
  shift 2
  command="$command${*:+ $*}"
  user=$(id -un)
  if ! command -v sudo >/dev/null 2>&1; then
    echo "$what needs root, and sudo is not installed here. Either run, as root: $command;" \
      "or let $user use sudo (as root: apt-get install sudo && adduser $user sudo," \
      "then log in again). Then run this script again." >&2
    exit 1
  fi
  sudo -v && return 0
  echo "$what needs root, and sudo did not let $user be root (see above). Either run," \
    "as root: $command; or let $user use sudo (as root: adduser $user sudo, then log in" \
    "again). Then run this script again." >&2
  exit 1
}

# KeptByApt NAME...: those of the installed NAMEs (NAME or NAME:ARCH) that
# are Essential or Protected: apt removes them only when told that it may,
# so the scripts neither list nor purge them.
KeptByApt() {
  [ "$#" -gt 0 ] || return 0
  local kept
  kept=$(dpkg-query -W -f='${Package} ${Essential} ${Protected}\n' "$@" 2>/dev/null |
    awk '$2 == "yes" || $3 == "yes" { print $1 }') || true
  [ -n "$kept" ] || return 0
  printf '%s\n' "$@" | awk 'NR == FNR { kept[$1] = 1; next } { name = $1; sub(/:.*/, "", name) } kept[name]' \
    <(printf '%s\n' "$kept") -
}

# Without apt (Fedora, Arch, ...) the packages cannot be named, so this
# checks the commands and libraries the build needs instead; if they are all
# there the scripts go on, otherwise one line says what to do by hand.
CheckBuildTools() {
  local missing="" tool library
  for tool in cmake pkg-config; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing, $tool"
  done
  command -v c++ >/dev/null 2>&1 || command -v g++ >/dev/null 2>&1 ||
    command -v clang++ >/dev/null 2>&1 || missing="$missing, a C++ compiler"
  if command -v pkg-config >/dev/null 2>&1; then
    for library in x11 xrandr wayland-client wayland-scanner wayland-protocols libdecor-0; do
      pkg-config --exists "$library" || missing="$missing, $library"
    done
  fi
  [ -z "$missing" ] && return 0
  echo "No apt-get here to install what is missing (${missing#, }): install CMake 3.25" \
    "or newer, a C++20 compiler, pkg-config and the development files of X11, Xrandr," \
    "Wayland (with wayland-scanner), wayland-protocols, libdecor and GoogleTest, then build with" \
    "'cmake -S . -B build && cmake --build build' (the programs are in build/bin/)." >&2
  exit 1
}

# The packages the scripts installed, one name a line, appended to by each
# install under a line saying when and by which script; scripts/remove-packages
# reads it to take them away again.
PackageRecord=${PackageRecord:-$PWD/installed-packages.txt}

# Installs the named Debian packages that are not installed yet, and never
# takes one away: where apt could only install them by removing an installed
# package (one that conflicts with them), nothing is changed. What it
# installs is marked as installed automatically (no package the user chose
# needs it), so that apt may take it away again, and is written to
# PackageRecord; packages that were there before are left as they were.
# AptInstallOptions, if set, goes to apt-get install.
InstallPackages() {
  if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-query >/dev/null 2>&1; then
    CheckBuildTools
    return 0
  fi
  local missing removed dryrun new
  missing=$(MissingPackages "$@")
  missing=${missing% }
  [ -z "$missing" ] && return 0
  echo "Installing: $missing"
  # Root runs the scripts' own installer, which marks and lists what it
  # installs as here, so that scripts/remove-packages finds it.
  RootAccess "Installing packages" "cd $(printf '%q' "$PWD") && scripts/install-packages $missing" \
    "(it marks them as installed automatically and lists them in ${PackageRecord##*/}" \
    "for scripts/remove-packages)"
  AsRoot apt-get update -q || {
    echo "Could not install: $missing (apt-get update failed)" >&2
    exit 1
  }
  # A dry run names what apt would remove; --no-remove below is the guard
  # should anything still change between the two. Its "Inst NAME (" lines
  # are the packages new to the system ("Inst NAME [" an upgrade).
  # shellcheck disable=SC2086
  dryrun=$(AsRoot apt-get install -s -q ${AptInstallOptions:-} $missing 2>/dev/null)
  removed=$(sed -n 's/^Remv \([^ ]*\).*/\1/p' <<<"$dryrun" | tr '\n' ' ')
  if [ -n "$removed" ]; then
    echo "Not installing $missing: apt-get would have to remove ${removed% }, installed here; nothing was changed." >&2
    exit 1
  fi
  new=$(sed -n 's/^Inst \([^ ]*\) (.*/\1/p' <<<"$dryrun")
  # shellcheck disable=SC2086
  if ! AsRoot env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-remove --mark-auto \
    ${AptInstallOptions:-} $missing; then
    echo "Could not install: $missing (nothing was removed)" >&2
    exit 1
  fi
  # apt-get succeeded and removed nothing, so it installed what the dry
  # run named.
  local kept
  # shellcheck disable=SC2086
  kept=$(KeptByApt $new)
  if [ -n "$kept" ]; then
    new=$(grep -vxF -f <(printf '%s\n' "$kept") <<<"$new") || true
    echo "Not listed: $(paste -sd ' ' <<<"$kept") (Essential or Protected, which apt keeps:" \
      "scripts/remove-packages leaves it)."
  fi
  {
    echo "# $(date -u '+%Y-%m-%d %H:%M UTC') scripts/${0##*/}: $missing"
    [ -z "$new" ] || echo "$new"
  } >>"$PackageRecord"
  # Root writing for a user (scripts/install-packages) leaves the record
  # theirs, as the checkout is.
  [ "$(id -u)" -ne 0 ] || chown --reference="$(dirname "$PackageRecord")" "$PackageRecord" 2>/dev/null || true
  echo "Installed $(grep -c . <<<"$new") packages, listed in $PackageRecord;" \
    "scripts/remove-packages takes them away again (apt may call them no longer" \
    "required and offer 'apt autoremove': leave them while you use vorlant)."
}

# Configure DIR [CMAKE-ARGS...]: a Release build folder unless the arguments
# say otherwise. CMakeLauncher, if set, runs cmake (emcmake for the web).
Configure() {
  local dir=$1
  shift
  ${CMakeLauncher:-} cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@"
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
  # shellcheck disable=SC2046
  cmake --build "$dir" -j "$(nproc)" --target $(sed -n 's/^[a-z][a-z]*$/vorlant-&/p' apps/programs) || {
    echo "build failed in $dir" >&2
    exit 1
  }
}

# InstallNode: node and npm for the web build's optimiser and its tests;
# Debian's packages only where the system has neither (a node from another
# packager stays as it is).
InstallNode() {
  command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 && return 0
  InstallPackages nodejs npm
}

# BuildWeb DIR: configures DIR with Debian's emscripten and builds the web
# site in DIR/site and its zip, quietly unless it fails or warns.
BuildWeb() {
  local dir=$1
  # Debian's emscripten finds its JavaScript modules (acorn) there, also
  # with a node from another packager.
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
  # The system libraries are built once into emscripten's cache; a user who
  # cannot write the system's cache gets one of their own, which Debian's
  # setting FROZEN_CACHE (build nothing into the cache) would leave empty.
  local cache
  cache=$(em-config CACHE 2>/dev/null || true)
  if [ -z "${EM_CACHE:-}" ] && { [ -z "$cache" ] || [ ! -w "$cache" ]; }; then
    export EM_CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/vorlant-emscripten
    export EM_FROZEN_CACHE=
  fi
  CMakeLauncher=emcmake Build "$dir"
}

# InstallWebTestTools: the browser drivers of the web tests, as the
# lockfile in tests/web names them (puppeteer-core, which downloads no
# browser).
InstallWebTestTools() {
  InstallNode
  echo "== the web tests' drivers (npm ci)"
  npm ci --prefix tests/web --no-audit --no-fund --loglevel=error
}
