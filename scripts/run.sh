#!/usr/bin/env bash
# Installs, builds the program folder, lays down the default database when there is none, and
# starts the console.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
echo "Checking the packages the console needs..."
"$ROOT/scripts/install-deps.sh"
echo "Building the console and its program folder in $BUILD_DIR (the first time takes a few minutes)..."
"$ROOT/scripts/build.sh" mv_programa
PROGRAM="$BUILD_DIR/program"
if [[ ! -e "$PROGRAM/database/Orvel.mdb" ]]; then
  echo "Laying down the default database $PROGRAM/database/Orvel.mdb, keyed with a random password kept in its password store..."
  # The password goes through standard input (printf is a builtin): no command line shows it.
  printf '%s\n' "${MENHIRVISTA_ADMIN_PASSWORD:-admin}" | "$PROGRAM/menhirvista-mkdb" --store "$PROGRAM/database/Orvel.mdb"
  echo "Log in as ADMIN with password '${MENHIRVISTA_ADMIN_PASSWORD:-admin}'."
fi
echo "Starting the console."
exec "$PROGRAM/Menhirvista" "$@"
