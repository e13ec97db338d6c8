# SPDX-License-Identifier: GPL-3.0-or-later
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all setup configure build run test test-load sanitize bench package clean

all: build

setup:
	./scripts/setup.sh

configure: setup
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/pendrel

# Everything but the load tests, which take minutes of their own (see test-load).
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE load

# The timing tests under load: the phase during a parallel build and a quantum change, and the MIDI
# clock across a stopped process. One at a time: each makes its own load.
test-load: build
	cd $(BUILD) && ctest --output-on-failure -L load

# The unit, ui and e2e tests again, on a build of their own under ASan and UBSan.
SANITIZE_BUILD ?= build-sanitize
sanitize: setup
	cmake -S . -B $(SANITIZE_BUILD) $(CMAKE_FLAGS) -DPENDREL_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	./scripts/sanitize.sh $(SANITIZE_BUILD) $(JOBS)

bench: build
	./scripts/setup.sh --bench
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	./scripts/run-benchmarks.sh $(BUILD)

# A .deb in the build folder: sudo apt install ./$(BUILD)/pendrel_<version>_<arch>.deb
package: build
	cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
