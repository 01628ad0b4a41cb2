#!/bin/sh
# Rebuilds src/assets/zorvanta.png and src/assets/zorvanta-w.png.
# Needs a C++ compiler and the cairo development files (libcairo2-dev).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../../src/assets}
bin=$(mktemp)
trap 'rm -f "$bin"' EXIT
c++ -std=c++20 -O2 -Wall -Wextra -o "$bin" "$here/make-logo.cpp" $(pkg-config --cflags --libs cairo)
"$bin" "$out"
