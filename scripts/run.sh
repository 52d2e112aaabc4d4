#!/usr/bin/env bash
# Installs, builds, lays down the default database when there is none, and starts the console.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
"$ROOT/scripts/install-deps.sh"
"$ROOT/scripts/build.sh"
PROGRAM="$BUILD_DIR/program"
if [[ ! -e "$PROGRAM/database/Orvel.mdb" ]]; then
  "$PROGRAM/menhirvista-mkdb" --admin-password "${MENHIRVISTA_ADMIN_PASSWORD:-admin}" "$PROGRAM/database/Orvel.mdb"
  echo "Laid down $PROGRAM/database/Orvel.mdb; log in as ADMIN with password '${MENHIRVISTA_ADMIN_PASSWORD:-admin}'."
fi
exec "$PROGRAM/Menhirvista" "$@"
