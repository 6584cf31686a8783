# Front door: `make run` and `make test` set up, build and run on a fresh Debian machine.
MAKEFLAGS += --no-print-directory
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
RELEASE_BUILD ?= build-release
CLANG_BUILD ?= build-clang
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# Developers and CI build with warnings as errors; a plain cmake build only warns.
DEV_FLAGS = -DPCITEST_WERROR=ON

.PHONY: all deps configure build run test test-one-process package sanitize tsan release clang bench fuzz format format-check clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) $(DEV_FLAGS) $(CMAKE_FLAGS)

configure: $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run-main $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Every test program once, all its tests in one process, shuffled with a fixed seed.
test-one-process: build
	scripts/run-tests-one-process $(BUILD)

# A Debian package of what $(BUILD) installs, written to $(BUILD)/pcitest_VERSION_ARCH.deb.
package: build
	@scripts/install-deps --package
	cmake --build $(BUILD) --target package

sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -DPCITEST_SANITIZE=ON $(DEV_FLAGS) $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# Only the concurrency test (a cancelTest during a runTest) under ThreadSanitizer.
tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DPCITEST_TSAN=ON $(DEV_FLAGS) $(CMAKE_FLAGS)
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target testframework_concurrency_tests
	TSAN_OPTIONS="$${TSAN_OPTIONS:-} suppressions=$(CURDIR)/tests/testframework/concurrency/tsan.supp" \
	    $(TSAN_BUILD)/bin/testframework_concurrency_tests

# A Release tree configured as if no optional package were installed, and all its tests:
# a package made required by mistake, or a warning only an optimised build raises, fails
# here.
HIDE_OPTIONAL = $(foreach p,$(shell scripts/optional-packages),-DCMAKE_DISABLE_FIND_PACKAGE_$(p)=ON)
release: deps
	cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release $(HIDE_OPTIONAL) $(DEV_FLAGS) $(CMAKE_FLAGS)
	cmake --build $(RELEASE_BUILD) -j $(JOBS)
	cd $(RELEASE_BUILD) && ctest --output-on-failure -j $(JOBS)

# The same tree with clang, the project's second compiler.
clang: deps
	@scripts/install-deps --clang
	CC=clang CXX=clang++ cmake -S . -B $(CLANG_BUILD) -DCMAKE_BUILD_TYPE=Release $(DEV_FLAGS) $(CMAKE_FLAGS)
	cmake --build $(CLANG_BUILD) -j $(JOBS)
	cd $(CLANG_BUILD) && ctest --output-on-failure -j $(JOBS)

# The one code style (.clang-format): check-format fails on a file that differs, format
# rewrites them.
format-check:
	@scripts/check-format

format:
	@scripts/check-format --fix

bench:
	@scripts/install-deps --bench
	cmake -S . -B $(BUILD) $(DEV_FLAGS) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@if [ -x $(BUILD)/bin/model_bench ]; then $(BUILD)/bin/model_bench; fi

# The fuzz targets with libFuzzer, ASan and UBSan (needs clang); each then runs for
# FUZZ_SECONDS from its seed corpus.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz: deps
	@scripts/install-deps --fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DPCITEST_LIBFUZZER=ON -DPCITEST_SANITIZE=ON $(DEV_FLAGS) $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	@for f in $(FUZZ_BUILD)/bin/*_fuzz; do \
	  name=$$(basename $$f _fuzz); mkdir -p $(FUZZ_BUILD)/corpus/$$name; \
	  echo "== $$name"; $$f -max_total_time=$(FUZZ_SECONDS) $(FUZZ_BUILD)/corpus/$$name fuzz/corpus/$$name || exit 1; \
	done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(TSAN_BUILD) $(RELEASE_BUILD) $(CLANG_BUILD)
