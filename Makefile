# Thin wrapper around CMake. `make` builds build/velmora.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
# Seconds each fuzz target runs in `make fuzz-smoke`.
FUZZ_SECONDS ?= 60

# `make install`: where to, and under which root (packaging, scratch roots).
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all build test test-asan run install package bench bench-shelf bench-first-run deps fuzz fuzz-smoke fuzz-seeds format clean \
  web web-deps test-web bench-web site-deps bench-site windows windows-deps test-windows test-terminals

# The Debian packages that `make run` needs (the reader and the tool alone),
# and those that `make test` needs on top (GoogleTest; dpkg-shlibdeps,
# lintian and mandoc for the package and manual page tests).
RUN_PACKAGES = cmake g++ make libarchive-dev zlib1g-dev libsqlite3-dev
TEST_PACKAGES = $(RUN_PACKAGES) libgtest-dev dpkg-dev mandoc lintian

# The one way packages are installed.  Installs the missing Debian packages
# of $(1) (apt-get's options $(3) added): as root with apt-get; otherwise
# prints the one line to run, and stops.  With $(2), the packages are
# optional: each one that cannot be installed is named with $(2) after it,
# and the target goes on.
define ensure_packages
	@missing=$$(for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
	if [ -n "$$missing" ] && [ -n '$(2)' ]; then \
	  for p in $$missing; do \
	    { [ "$$(id -u)" -eq 0 ] && apt-get update -qq && \
	      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $(3) $$p; } || \
	      echo "make $@: $$p not installed; $(2)"; \
	  done; \
	elif [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" -eq 0 ]; then \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $(3) $$missing; \
	  else \
	    echo "Missing Debian packages. Run:"; echo "  sudo apt-get install $$missing"; exit 1; \
	  fi; \
	fi
endef

all: build

# Configures the build when it is not yet (the packages `make run` needs
# first).
$(BUILD)/CMakeCache.txt:
	$(call ensure_packages,$(RUN_PACKAGES))
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Configured again each time: GoogleTest, once installed, is found.
test:
	$(call ensure_packages,$(TEST_PACKAGES))
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_PCH=OFF

test-asan: $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# Builds the reader and the sample issue (no test; of the magazine tool only
# what builds the sample), then starts the reader on the sample from
# $(BUILD)/run, where saved articles go; the whole tool is built once the
# reader ends.  Ctrl-C ends the reader with status 255: a normal way out,
# not an error.
run: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target velmora sample
	@mkdir -p $(BUILD)/run
	@cd $(BUILD)/run && { $(abspath $(BUILD))/velmora ../sample; st=$$?; \
	  [ $$st -eq 0 ] || [ $$st -eq 255 ] || exit $$st; }
	cmake --build $(BUILD) -j $(JOBS) --target velmora-mag

# Installs velmora, velmora-mag, their manual pages and the sample issue
# under $(DESTDIR)$(PREFIX).
install: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target velmora velmora-mag sample docs
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# A Debian package of the same, in $(BUILD)/package/, checked by lintian
# (errors and warnings fail; the README lists those judged and overridden).
package: $(BUILD)/CMakeCache.txt
	$(call ensure_packages,dpkg-dev lintian)
	cmake --build $(BUILD) -j $(JOBS) --target velmora velmora-mag sample docs
	rm -f $(BUILD)/package/*.deb
	cd $(BUILD) && cpack -G DEB -B $(abspath $(BUILD))/package
	lintian --fail-on error,warning $(BUILD)/package/*.deb

# Debian packages.  The build's own, the fuzz targets' clang and its
# sanitizer runtime are installed when missing (a failure stops); tmux (the
# program in a real terminal) and chromium (the magazine tool's HTML export)
# are used by tests that skip without them.
BUILD_PACKAGES = $(TEST_PACKAGES) libarchive-tools clang libclang-rt-14-dev
deps:
	$(call ensure_packages,$(BUILD_PACKAGES))
	$(call ensure_packages,tmux chromium,the tests that need it will be skipped)

# The reader in real terminals under a virtual X server (see
# docs/terminals.md): each terminal's package is installed when missing, and a
# terminal that cannot be installed is skipped with a message.
TERMINAL_TOOLS = xvfb xdotool x11-utils strace dbus tmux fonts-dejavu-core
TERMINAL_PACKAGES = xterm rxvt-unicode stterm konsole kitty alacritty xfce4-terminal lxterminal \
  mlterm zutty screen
test-terminals: $(BUILD)/CMakeCache.txt
	$(call ensure_packages,$(TERMINAL_TOOLS))
	$(call ensure_packages,$(TERMINAL_PACKAGES),its terminal will be skipped,--no-install-recommends)
	cmake --build $(BUILD) -j $(JOBS) --target velmora velmora-mag sample
	tests/terminals/run.sh $(BUILD)

# The figures of docs/benchmarks.md on a generated magazine at the
# format's capacity (kept in $(BUILD)/bench-data, not in the repository).
bench: build
	$(call ensure_packages,libarchive-tools)
	$(BUILD)/bench/velmora_bench $(BUILD)/bench-data
	$(MAKE) bench-shelf

# The shelf's figures (docs/benchmarks.md): a shelf of 1,000 generated
# issues, about 300 MB, made once in $(BUILD)/bench-data/shelf.
bench-shelf: build
	$(call ensure_packages,libarchive-tools)
	$(BUILD)/bench/velmora_bench_shelf $(BUILD)/bench-data

# The first-run figure (docs/benchmarks.md): from `git clone` to the
# title screen of `make run`, in fresh clones of HEAD without ccache.
RUNS ?= 3
bench-first-run:
	bench/first_run.sh $(RUNS)

$(FUZZ_BUILD)/CMakeCache.txt:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF

# libFuzzer targets with ASan and UBSan (clang).
fuzz: $(FUZZ_BUILD)/CMakeCache.txt
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# Each target for FUZZ_SECONDS on its seeds (fuzz/corpus/<target>/).
fuzz-smoke: fuzz
	fuzz/smoke.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Writes the seed corpora again from the test fixtures and the sample.
fuzz-seeds: fuzz build
	$(BUILD)/velmora-mag build examples/sample -o $(FUZZ_BUILD)/sample.dat
	$(FUZZ_BUILD)/fuzz/fuzz_seeds fuzz/corpus $(FUZZ_BUILD)/sample.dat

# The reader as a web page (emscripten, installed when missing): the page
# without a magazine in $(WEB_BUILD)/velmora-web.html, copied beside
# velmora-mag, which fills it in (`velmora-mag export FILE --web PAGE.html`),
# and the sample's page, $(WEB_BUILD)/sample.html.  emscripten's tools find
# Debian's node modules through NODE_PATH whichever node comes first.
WEB_BUILD ?= build-web
WEB_ENV = NODE_PATH=/usr/share/nodejs
web-deps:
	$(if $(shell command -v emcc),,$(call ensure_packages,emscripten))

$(WEB_BUILD)/CMakeCache.txt: | web-deps
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF

web: $(WEB_BUILD)/CMakeCache.txt build
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)
	cp $(WEB_BUILD)/velmora-web.html $(BUILD)/velmora-web.html
	$(BUILD)/velmora-mag build examples/sample -o $(WEB_BUILD)/sample.dat
	$(BUILD)/velmora-mag export $(WEB_BUILD)/sample.dat --web $(WEB_BUILD)/sample.html

# The page in Debian's chromium and firefox-esr (tests/web/run.sh, which
# installs them): skipped with a message where emscripten, chromium or
# puppeteer-core cannot be installed.
test-web:
	BUILD=$(BUILD) WEB_BUILD=$(WEB_BUILD) JOBS=$(JOBS) tests/web/run.sh

# The web page's figures (docs/benchmarks.md): the sample's page, and the
# capacity magazine picked from disk, in Debian's chromium and firefox-esr
# (installed when missing).
bench-web: web
	$(call ensure_packages,chromium firefox-esr)
	$(BUILD)/bench/velmora_bench_issue $(BUILD)/bench-data/capacity >/dev/null
	test -d tests/web/node_modules/puppeteer-core || \
	  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
	node bench/web_bench.mjs $(WEB_BUILD) $(BUILD)

# The site's search: the npm package pagefind (which ships its indexer) in
# tools/pagefind, where `velmora-mag export --site` finds it.
site-deps:
	test -x tools/pagefind/node_modules/.bin/pagefind || \
	  (cd tools/pagefind && npm ci --no-audit --no-fund --loglevel=error)

# The archive as a site at scale (docs/benchmarks.md): 1,000 generated
# issues exported, served on 127.0.0.1 and measured in Debian's chromium.
# Not part of CI.
bench-site: web site-deps
	$(call ensure_packages,chromium)
	test -d tests/web/node_modules/puppeteer-core || \
	  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
	node bench/site_bench.mjs $(WEB_BUILD) $(BUILD)

# Windows: velmora.exe and velmora-mag.exe cross-built with MinGW-w64 and
# linked statically, then tested under Wine (the core's tests and a walk of
# the whole program in Wine's console through tmux).
WIN_BUILD ?= build-windows
WINDOWS_PACKAGES = g++-mingw-w64-x86-64-posix cmake make
WINE_PACKAGES = wine64 googletest tmux
windows-deps:
	$(call ensure_packages,$(WINDOWS_PACKAGES) $(if $(WITH_WINE),$(WINE_PACKAGES)))

$(WIN_BUILD)/CMakeCache.txt:
	$(MAKE) windows-deps
	cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=$(if $(wildcard /usr/src/googletest),ON,OFF)

windows: windows-deps $(WIN_BUILD)/CMakeCache.txt
	cmake --build $(WIN_BUILD) -j $(JOBS) --target velmora velmora-mag

test-windows:
	$(MAKE) windows-deps WITH_WINE=1
	@[ -d /usr/src/googletest ] && grep -q 'VELMORA_TESTS:BOOL=ON' $(WIN_BUILD)/CMakeCache.txt 2>/dev/null || \
	  rm -rf $(WIN_BUILD)/CMakeCache.txt
	$(MAKE) windows
	cmake --build $(WIN_BUILD) -j $(JOBS) --target velmora_tests
	tests/windows/run.sh $(WIN_BUILD)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WEB_BUILD) $(WIN_BUILD)
