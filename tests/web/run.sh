#!/usr/bin/env bash
# The browser test (make test-web): checks the page's box drawing in node,
# builds the reader's page (make web), installs puppeteer-core from npm into
# tests/web and walks the sample's page in Debian's chromium and
# firefox-esr, then a site exported from it and a larger issue, served on
# 127.0.0.1 (site_test.mjs).  Where emscripten, chromium, node or the npm package cannot
# be installed, it says so and is skipped; without firefox-esr, chromium
# alone is walked, with a message.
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

install node nodejs || skip "node cannot be installed"
(cd tests/web && node --test box_test.mjs)
install emcc emscripten || skip "emscripten cannot be installed"
install chromium chromium || skip "chromium cannot be installed"
browsers=chromium
if install firefox-esr firefox-esr; then
  browsers=chromium,firefox
else
  echo "test-web: firefox-esr cannot be installed: chromium alone"
fi
install npm npm || skip "npm cannot be installed"
if [ ! -d tests/web/node_modules/puppeteer-core ]; then
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error) ||
    skip "puppeteer-core cannot be installed from npm"
fi

make web BUILD="$BUILD" WEB_BUILD="$WEB_BUILD" JOBS="$JOBS"
make site-deps || echo "test-web: pagefind cannot be installed: the site is tested without search"
web=$(realpath "$WEB_BUILD")
native=$(realpath "$BUILD")
cd tests/web
VELMORA_PAGE="$web/sample.html" VELMORA_DATA="$web/sample.dat" VELMORA_EMPTY_PAGE="$web/velmora-web.html" \
  VELMORA_REFERENCE="$native/velmora_web_reference" VELMORA_MAG="$native/velmora-mag" \
  VELMORA_BROWSERS="$browsers" node --test --test-concurrency=1 browser_test.mjs site_test.mjs
