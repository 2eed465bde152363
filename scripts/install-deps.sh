#!/bin/sh
# Installs the Debian packages the build, the program and the tests need; skips apt when all are present.
set -e
PKGS="cmake make g++ pkg-config ccache qt6-base-dev qt6-svg-dev qt6-l10n-tools qt6-translations-l10n \
firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-server firebird3.0-utils \
libzint-dev libfreexl-dev libxlsxwriter-dev libzip-dev zlib1g-dev libsodium-dev libgtest-dev libbenchmark-dev \
fonts-wqy-zenhei unicode-data xvfb xauth poppler-utils zbar-tools unrtf python3-xlwt"
MISSING=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || MISSING="$MISSING $p"
done
if [ -n "$MISSING" ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "missing packages:$MISSING (run as root to install them)" >&2
    exit 1
  fi
  echo "installing:$MISSING"
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $MISSING
fi
# scripts/fbserver.sh, started as root, makes a system account for each server instance itself
# (useradd, setpriv and flock come with every Debian system); Debian's account "firebird" is its
# own server's and the embedded engine's, and no instance runs under it.
