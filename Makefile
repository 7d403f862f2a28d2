# SPDX-License-Identifier: GPL-3.0-or-later
BUILD ?= build
JOBS ?= $(shell nproc)
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: all bootstrap configure build test test-asan fuzz demo bench clean

all: build

bootstrap:
	@bash scripts/bootstrap

configure: bootstrap
	@cmake -S . -B $(BUILD) -G Ninja -Wno-dev >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: bootstrap
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Debug -DVK_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@bash tests/sanitizers/run $(ASAN_BUILD) -j $(JOBS)

# Each libFuzzer target for FUZZ_SECONDS; what they find is merged into fuzz/corpus/. Built by
# clang, whose warnings differ from g++'s: they are shown but do not stop the fuzzing.
fuzz:
	@bash scripts/bootstrap fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Debug -DVK_FUZZ=ON -DVK_WERROR=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) --target fuzzers -j $(JOBS)
	@bash fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Installs what is missing and builds only what the demo needs (scripts/demo).
demo:
	@bash scripts/demo $(BUILD)

# The picture of the main window polling vk280-sim that the README shows.
.PHONY: screenshot
screenshot:
	@bash scripts/demo $(BUILD) --picture docs/images/main-window.png

# The Debian package, left in $(BUILD) as vk280-view_<version>_<architecture>.deb.
.PHONY: package
package: build
	@cmake --build $(BUILD) --target package

bench: build
	@bash scripts/bench $(BUILD)

# The main window polling vk280-sim under random faults, SOAK_SECONDS long (600 by default).
.PHONY: soak
soak: build
	@bash scripts/soak $(BUILD) $(SOAK_SECONDS)

clean:
	rm -rf $(BUILD)
