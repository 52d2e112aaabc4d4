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
  echo "Laying down the default database $PROGRAM/database/Orvel.mdb..."
  "$PROGRAM/menhirvista-mkdb" --admin-password "${MENHIRVISTA_ADMIN_PASSWORD:-admin}" "$PROGRAM/database/Orvel.mdb"
  echo "Log in as ADMIN with password '${MENHIRVISTA_ADMIN_PASSWORD:-admin}'."
fi
echo "Starting the console."
exec "$PROGRAM/Menhirvista" "$@"
