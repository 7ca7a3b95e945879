# The step helpers of the project's scripts (scripts/setup, fuzz/run.sh); sourced, not run.
# A command's own output is kept in a temporary log and shown only when it fails, so each
# script says what it does in one line a step.

# quietly COMMAND...: runs COMMAND with its output kept in a log, shown only when it fails.
quietly() {
  local log status=0
  log=$(mktemp)
  "$@" >"$log" 2>&1 || status=$?
  ((status == 0)) || cat "$log" >&2
  rm -f "$log"
  return "$status"
}

# step TEXT COMMAND...: says TEXT, then runs COMMAND quietly; a failure ends with
# "failed: TEXT".
step() {
  local text=$1 status=0
  shift
  echo "$text" >&2
  quietly "$@" || status=$?
  ((status == 0)) || echo "failed: $text" >&2
  return "$status"
}
