#!/usr/bin/env bash
# Installs what the build and the program need: Debian packages that are
# missing, then the pinned npm packages. `ensure-deps.sh test` adds what the
# tests and benchmarks need, `ensure-deps.sh format` the C++ formatter.
set -euo pipefail
cd "$(dirname "$0")/.."

# The pages show emoji and Chinese, Japanese and Korean texts, which Debian has
# no font for by default; the studio opens web pages with xdg-open.
packages=(
  cmake g++ make pkg-config nodejs npm
  libwebkit2gtk-4.1-dev libgtk-3-dev
  libx11-dev libxi-dev libxrandr-dev libxss-dev libayatana-appindicator3-dev libxcb1-dev libxcb-xinput-dev
  libxcb-ewmh-dev libxcb-icccm4-dev libxcb-randr0-dev libxcb-shape0-dev libxcb-screensaver0-dev
  nlohmann-json3-dev libsodium-dev libcpp-httplib-dev libbrotli-dev libcurl4-openssl-dev libssl-dev glib-networking ca-certificates
  gsettings-desktop-schemas xdg-utils fonts-noto-color-emoji fonts-noto-cjk
  xvfb xauth x11-utils xdotool imagemagick
)
for extra in "$@"; do
  case "$extra" in
    test) packages+=(libgtest-dev libgmock-dev libbenchmark-dev chromium libegl-mesa0 libgl1-mesa-dri glslang-tools openbox wmctrl trayer desktop-file-utils libxtst-dev openssl iproute2 util-linux) ;;
    format) packages+=(clang-format) ;;
    *) echo "ensure-deps.sh: unknown group '$extra' (test, format)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    # nodejs/npm may come from outside Debian; a working command is enough.
    if { [ "$p" = nodejs ] && command -v node >/dev/null; } || { [ "$p" = npm ] && command -v npm >/dev/null; }; then
      continue
    fi
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing Debian packages: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm ci only when the installed tree is older than the lock file.
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
