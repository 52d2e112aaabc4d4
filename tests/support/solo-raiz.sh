#!/bin/sh
# Runs a test as root in a user namespace that maps root alone (as a container's root may be):
# no other user, lp included, can be switched to there. Skipped (77) where the machine refuses
# such a namespace.
if ! unshare -r true 2>/dev/null; then
  echo "this machine makes no user namespace (unshare -r)" >&2
  exit 77
fi
exec unshare -r "$@"
