# camfw: every target installs what it needs first (scripts/bootstrap).
BUILD ?= build
BUILD_ASAN ?= build-asan
BUILD_TSAN ?= build-tsan
BUILD_DEB ?= build-deb
BUILD_FUZZ ?= build-fuzz
FUZZ_SECONDS ?= 600
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: format format-check all bootstrap build test test-sanitize test-tsan fuzz demo bench install package translations clean

all: build

bootstrap:
	@bash scripts/bootstrap

# The build folder has warnings as errors from its first configure (as CI has; a plain cmake
# configure keeps them warnings), so that `make demo` and `make test` compile alike and the
# tests reuse every object file the demo compiled.
$(BUILD)/build.ninja: CMakeLists.txt | bootstrap
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCAMFW_WERROR=ON $(CMAKE_FLAGS)

build: bootstrap $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# A build folder configured before it had warnings as errors gets them once.
test: bootstrap $(BUILD)/build.ninja
	@grep -q '^CAMFW_WERROR:BOOL=ON$$' $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCAMFW_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 600

test-sanitize: bootstrap
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCAMFW_SANITIZE=ON -DCAMFW_WERROR=ON -DCAMFW_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(BUILD_ASAN) --output-on-failure -j $(JOBS) --timeout 900

# The libFuzzer harnesses of fuzz/, built with clang in $(BUILD_FUZZ), each run for
# $(FUZZ_SECONDS) seconds (FUZZ_HARNESSES, FUZZ_PARALLEL: see scripts/fuzz). `make test` replays
# their seed corpora once without clang.
fuzz: bootstrap
	BUILD_FUZZ=$(BUILD_FUZZ) FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) CMAKE_FLAGS="$(CMAKE_FLAGS)" bash scripts/fuzz

# The tests whose programs run threads (update runs, USB event threads, simulated cameras),
# under ThreadSanitizer. tests/tsan.supp names the libraries whose own locks it cannot see;
# die_after_fork=0 lets the test that forks a camera-opening child run.
test-tsan: bootstrap
	cmake -S . -B $(BUILD_TSAN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCAMFW_TSAN=ON -DCAMFW_WERROR=ON -DCAMFW_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD_TSAN) -j $(JOBS)
	TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp die_after_fork=0 second_deadlock_stack=1" \
	  ctest --test-dir $(BUILD_TSAN) --output-on-failure -j $(JOBS) --timeout 900

# Only the two programs the demo runs (the window, or the command line without a display).
demo: bootstrap $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target camfw camfw-updater
	@bash scripts/demo $(BUILD)

bench: build
	@bash bench/run $(BUILD)

install: build
	cmake --install $(BUILD)

# The Debian package: a Release build for the /usr prefix in $(BUILD_DEB) with Debian's build
# flags (dpkg-buildflags, every hardening feature; the preprocessor's flags go with the
# compiler's, the optimisation is Debian's), packed by CPack, checked by lintian, and every
# program in it by hardening-check. Not its control-flow check: Debian 12's C start files carry
# no CET mark, so no program linked there has one (/usr/bin/ls fails it too).
package: bootstrap
	eval "$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)" && \
	cmake -S . -B $(BUILD_DEB) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DCMAKE_CXX_FLAGS="$$CPPFLAGS $$CXXFLAGS" -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
	  -DCMAKE_EXE_LINKER_FLAGS="$$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$$LDFLAGS" \
	  -DCAMFW_BUILD_TESTS=OFF -DCAMFW_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD_DEB) -j $(JOBS)
	rm -rf $(BUILD_DEB)/camfw_*.deb $(BUILD_DEB)/unpacked
	cd $(BUILD_DEB) && cpack -G DEB
	lintian --fail-on error $(BUILD_DEB)/camfw_*.deb
	dpkg-deb -x $(BUILD_DEB)/camfw_*.deb $(BUILD_DEB)/unpacked
	find $(BUILD_DEB)/unpacked -type f -perm -u+x -exec hardening-check --nocfprotection {} +
	@ls -l $(BUILD_DEB)/camfw_*.deb

# Brings the Qt Linguist files up to date with the ids of resources/Localizable/strings.cpp.
translations: bootstrap $(BUILD)/build.ninja
	cmake --build $(BUILD) --target translations

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_TSAN) $(BUILD_DEB) $(BUILD_FUZZ) build-make

# The C++ sources keep the tree's .clang-format: `make format` applies it, CI checks it.
format: bootstrap
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i

format-check: bootstrap
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
