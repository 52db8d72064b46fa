#!/bin/sh
# Installs those of the Debian packages named as arguments that are missing (apt-get, through sudo
# when not root); does nothing when all are there. A first argument --no-recommends leaves out
# what the packages only recommend.
set -e
options=""
if [ "${1:-}" = --no-recommends ]; then
  options="--no-install-recommends"
  shift
fi
missing=""
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "Installing:$missing"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $options $missing
