#!/bin/sh
# Stands in for gbak: notes how it was called, then fails the way gbak does on a bad database.
if [ -n "$GV_FAKE_GBAK_LOG" ]; then
    {
        echo "ARGS:$*"
        echo "ISC_USER:$ISC_USER"
        echo "ISC_PASSWORD:$ISC_PASSWORD"
    } > "$GV_FAKE_GBAK_LOG"
fi
echo "gbak: ERROR:unavailable database" >&2
echo "gbak:Exiting before completion due to errors" >&2
exit 1
