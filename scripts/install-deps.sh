#!/usr/bin/env bash
# Installs the Debian 12 packages Kolvary needs to build, run and test; does nothing when all are there.
set -euo pipefail
pkgs=(build-essential cmake ninja-build ccache pkg-config
      qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libgl-dev
      libsqlite3-dev sqlite3 libssl-dev libzip-dev libcurl4-openssl-dev
      libgtest-dev googletest postgresql postgresql-client libpq-dev xvfb xauth x11-utils openbox xdotool
      qt6-translations-l10n
      poppler-utils zip unzip
      python3-aiosmtpd openssl ca-certificates)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
