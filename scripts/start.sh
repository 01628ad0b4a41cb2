#!/usr/bin/env bash
# Installs what building and running need (not the test tools), builds the
# program alone and starts it. Arguments go to the program (--help, --version).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh --run >&2
exec build/host/zorvanta "$@"
