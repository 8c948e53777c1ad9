# What the browser stages share (sourced by scripts/test.d/5x-*; the caller sets -euo pipefail and
# is in the source tree's root).

# browser_setup WORK: Chromium, node and npm on the machine (Debian packages of
# scripts/packages.txt), playwright-core from the npm registry in WORK (again whenever
# package.json names another version), and the walk scripts beside it.
browser_setup() {
  local work=$1
  mkdir -p "$work"
  scripts/install-deps
  local command
  for command in chromium node npm; do
    command -v "$command" >/dev/null ||
      { echo "browser: $command is missing: scripts/install-deps could not install it" >&2; return 1; }
  done
  cp scripts/browser/package.json scripts/browser/*.mjs "$work/"
  if ! cmp -s "$work/package.json" "$work/node_modules/.fg-package.json"; then
    if ! (cd "$work" && npm install --no-audit --no-fund >"$work/npm-install.log" 2>&1); then
      tail -n 20 "$work/npm-install.log" >&2
      echo "browser: npm could not install playwright-core from the npm registry (log: $work/npm-install.log)" >&2
      return 1
    fi
    cp "$work/package.json" "$work/node_modules/.fg-package.json"
  fi
}

# demo_start BUILD LOG: scripts/demo on a free port in the background, without a display (no
# designer of its own); sets demo_pid and demo_url once it serves. The caller stops it.
demo_start() {
  local build=$1 log=$2
  env -u DISPLAY -u WAYLAND_DISPLAY scripts/demo --port 0 --build "$build" >"$log" 2>&1 &
  demo_pid=$!
  demo_url=""
  local _
  for _ in $(seq 1 600); do
    demo_url=$(sed -n 's/^fgwhttpd: serving \(http:[^ ]*\)$/\1/p' "$log" | head -1)
    [ -n "$demo_url" ] && return 0
    kill -0 "$demo_pid" 2>/dev/null || { cat "$log"; echo "browser: the demo did not start" >&2; return 1; }
    sleep 0.5
  done
  cat "$log"
  echo "browser: the demo did not start in time" >&2
  return 1
}
