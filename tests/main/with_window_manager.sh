#!/bin/sh
# Runs a command on the current X display under the openbox window manager,
# once openbox has started (waiting 5 s at the most); ends with the
# command's exit code.
ready=$(mktemp -u)
openbox --startup "touch $ready" >/dev/null 2>&1 &
waited=0
while [ ! -e "$ready" ] && [ "$waited" -lt 100 ]; do
    sleep 0.05
    waited=$((waited + 1))
done
rm -f "$ready"
exec "$@"
