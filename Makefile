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

# Tools the tests use beyond the build: tmux drives the program in a real
# terminal (those tests skip without it).
deps:
	@command -v tmux >/dev/null 2>&1 || \
	  (apt-get update -qq && apt-get install -y -qq tmux) || \
	  echo "make deps: tmux not installed; the terminal end-to-end tests will be skipped"

run: build
	@echo "make run: the sample magazine arrives with the menus; not yet available"

bench: build
	@echo "make bench: benchmarks are not written yet"

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
