#!/bin/sh
# Runs a test inside a private user, network and mount namespace. Where the machine refuses
# one, the test runs as it is and its pcscd cases report why they cannot run.
if unshare -rnm true 2>/dev/null; then
  exec unshare -rnm "$@"
fi
exec "$@"
