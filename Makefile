# Thin wrapper around CMake. `make` builds build/velmora.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan

.PHONY: all build test test-asan run bench deps format clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON

test-asan: $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# Builds the sample magazine into $(BUILD)/run and starts the reader there.
run: build
	mkdir -p $(BUILD)/run
	$(BUILD)/velmora-mag build examples/sample -o $(BUILD)/run/VELMORA.DAT
	cd $(BUILD)/run && $(abspath $(BUILD))/velmora

# Debian packages that the tests use when present (the tests that need them
# skip without them): tmux drives the program in a real terminal, chromium
# renders the magazine tool's HTML export.
deps:
	@for pkg in tmux chromium; do \
	  command -v $$pkg >/dev/null 2>&1 && continue; \
	  { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$pkg; } || \
	    echo "make deps: $$pkg not installed; the tests that need it will be skipped"; \
	done

bench: build
	@echo "make bench: benchmarks are not written yet"

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
