#!/usr/bin/env bash
# The browser test (make test-web): builds the reader's page (make web),
# installs puppeteer-core from npm into tests/web and walks the sample's page
# in Debian's chromium.  Where emscripten, chromium, node or the npm package
# cannot be installed, it says so and is skipped.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
WEB_BUILD=${WEB_BUILD:-build-web}
JOBS=${JOBS:-$(nproc)}

skip() {
  echo "test-web: SKIPPED: $*"
  exit 0
}

install() {
  command -v "$1" >/dev/null 2>&1 && return 0
  { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$2"; } >/dev/null 2>&1 || true
  command -v "$1" >/dev/null 2>&1
}

install emcc emscripten || skip "emscripten cannot be installed"
install chromium chromium || skip "chromium cannot be installed"
install node nodejs || skip "node cannot be installed"
install npm npm || skip "npm cannot be installed"
if [ ! -d tests/web/node_modules/puppeteer-core ]; then
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error) ||
    skip "puppeteer-core cannot be installed from npm"
fi

make web BUILD="$BUILD" WEB_BUILD="$WEB_BUILD" JOBS="$JOBS"
web=$(realpath "$WEB_BUILD")
native=$(realpath "$BUILD")
cd tests/web
VELMORA_PAGE="$web/sample.html" VELMORA_DATA="$web/sample.dat" VELMORA_EMPTY_PAGE="$web/velmora-web.html" \
  VELMORA_REFERENCE="$native/velmora_web_reference" node --test browser_test.mjs
