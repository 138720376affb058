#!/bin/sh
# Runs one test program in a fresh home of its own: no test reads or writes the
# user's settings, and tests running side by side share no settings file.
# Usage: in-private-home.sh <home folder> <program> [arguments...]
set -eu
home="$1"
shift
rm -rf "$home"
mkdir -p "$home/.config" "$home/.local/share" "$home/.cache"
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  XDG_CACHE_HOME="$home/.cache" exec "$@"
