#!/usr/bin/env bash
# Private PostgreSQL server for the tests: "start DIR" prints the port it listens on (loopback only),
# "stop DIR" stops it and removes DIR. PostgreSQL refuses to run as root, so as root it runs as postgres.
# Every local connection is trusted, except the role KOLVARY_TEST_PGPWUSER (when set): it must log in with
# the password KOLVARY_TEST_PGPASSWORD (scram-sha-256), so the password paths of the clients get tested.
set -euo pipefail
cmd=$1 dir=$2
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
as_owner() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
case "$cmd" in
start)
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
  as_owner "$bin/initdb" -D "$dir/data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1
  pwuser=${KOLVARY_TEST_PGPWUSER:-}
  if [ -n "$pwuser" ]; then
    hba=$dir/data/pg_hba.conf
    { for a in local "host all $pwuser 127.0.0.1/32" "host all $pwuser ::1/128"; do
        [ "$a" = local ] && a="local all $pwuser"; echo "$a scram-sha-256"; done; cat "$hba"; } >"$hba.new"
    mv "$hba.new" "$hba"; [ "$(id -u)" -eq 0 ] && chown postgres: "$hba"
  fi
  for try in $(seq 1 50); do
    port=$(( 20000 + RANDOM % 30000 ))
    if as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 120 \
         -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=300" start >/dev/null 2>&1; then
      if [ -n "$pwuser" ]; then
        echo "CREATE ROLE :\"role\" LOGIN CREATEDB PASSWORD :'pw';" |
          as_owner "$bin/psql" -qX -h "$dir" -p "$port" -U postgres -d postgres -v ON_ERROR_STOP=1 \
            -v role="$pwuser" -v pw="${KOLVARY_TEST_PGPASSWORD:?the password of $pwuser}" >/dev/null
      fi
      echo "$port"; exit 0
    fi
  done
  echo "cannot start the PostgreSQL test server, see $dir/server.log" >&2; exit 1 ;;
stop)
  [ -d "$dir/data" ] && as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir" ;;
*) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
