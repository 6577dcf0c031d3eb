#!/usr/bin/env bash
# Installs the install benchmark's peer: NSIS (makensis), whose installers of the same files are
# timed beside the setup program. The benchmark only; the project and its tests do not need it,
# so scripts/install-deps.sh leaves it out. Safe to run again.
set -euo pipefail
if ! command -v makensis >/dev/null; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends nsis
fi
makensis -VERSION
