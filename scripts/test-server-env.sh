# Sourced by the scripts that run tests (with $root set to the checkout): starts a private PostgreSQL
# server for the run, stopped when the sourcing script exits, and exports what the tests read of it and
# of their display.
pgdir=$(mktemp -d /tmp/kolvary-pg.XXXXXX)
trap '"$root/scripts/pg-test-server.sh" stop "$pgdir"' EXIT
# A role that must give its password; the password is new for every run.
export KOLVARY_TEST_PGPWUSER=kolvary_pw KOLVARY_TEST_PGPASSWORD=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
port=$("$root/scripts/pg-test-server.sh" start "$pgdir")
export KOLVARY_TEST_PGHOST=127.0.0.1 KOLVARY_TEST_PGPORT=$port KOLVARY_TEST_PGUSER=postgres
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$pgdir/xdg
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
