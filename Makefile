# The two set-up commands of the README: `make run` and `make test`.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)

.PHONY: setup configure build run test

setup:
	@scripts/setup.sh

# Configure once; later builds reuse the cache and only rebuild what changed.
configure: setup
	@test -f $(BUILD_DIR)/CMakeCache.txt || \
		cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/rootline

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
