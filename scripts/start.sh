#!/usr/bin/env bash
# Installs whatever is missing, builds, and starts the program.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh
exec build/host/zorvanta "$@"
