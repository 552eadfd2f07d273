# shellcheck shell=bash disable=SC2034  # its variables are for the scripts that source it
# Sourced by scripts/demo and scripts/screenshot, not run: the bundled loopback service
# serving the demo content on two free ports (servers A and B), the deployment file that
# points the client at them, and the proxy exceptions that keep the client's requests to
# them on loopback.

# demo_service_start BIN CONTENT WORK [ERRORS]: starts BIN/keyword-stub-service in the
# background, serving the folder CONTENT on two free loopback ports, its requests logged in
# WORK/requests.log and what it prints (the ports it took) in WORK/ports; its standard
# error goes to the file ERRORS when one is given, else where the script's goes. Sets
# stub_pid, which the script's clean-up stops.
demo_service_start() {
    local bin="$1" content="$2" work="$3"
    if [ -n "${4:-}" ]; then
        "$bin/keyword-stub-service" --content "$content" \
            --port 0 --port 0 --log "$work/requests.log" >"$work/ports" 2>"$4" &
    else
        "$bin/keyword-stub-service" --content "$content" \
            --port 0 --port 0 --log "$work/requests.log" >"$work/ports" &
    fi
    stub_pid=$!
}

# demo_service_ready WORK: whether the service has said which two ports it took.
demo_service_ready() {
    [ "$(grep -c '^port ' "$1/ports" 2>/dev/null || true)" -ge 2 ]
}

# demo_service_deployment WORK: reads the ports into the array ports and writes
# WORK/deployment.ini, server A on the first, server B on the second. Fails, writing
# nothing, when the service has not said two ports.
demo_service_deployment() {
    local work="$1"
    mapfile -t ports < <(sed -n 's/^port //p' "$work/ports")
    [ ${#ports[@]} -ge 2 ] || return 1
    cat >"$work/deployment.ini" <<INI
[deployment]
server_a_url = http://127.0.0.1:${ports[0]}/m/gjc3/
server_b_url = http://127.0.0.1:${ports[1]}/m/gjc3/
INI
}

# The service is on loopback: a proxy that the environment names for the rest of the
# network is not asked for it. demo_service_no_proxy holds the client's no_proxy and
# NO_PROXY, as NAME=VALUE words for export or env: the environment's with loopback first.
demo_service_no_proxy=(
    "no_proxy=127.0.0.1,localhost${no_proxy:+,$no_proxy}"
    "NO_PROXY=127.0.0.1,localhost${NO_PROXY:+,$NO_PROXY}"
)
