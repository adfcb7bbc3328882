#!/usr/bin/env bash
# Installs what is missing, builds, and starts the explorer with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
if [ -x build/explorer/morvante ]; then
  exec build/explorer/morvante "$@"
else
  exec build/platform/demo "$@"
fi
