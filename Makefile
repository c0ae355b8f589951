# The two set-up commands of the README: `make run` and `make test`.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)

.PHONY: setup configure build run test check install package

setup:
	@scripts/setup.sh

# Configure once; later builds reuse the cache and only rebuild what changed.
configure: setup
	@test -f $(BUILD_DIR)/CMakeCache.txt || \
		cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Only the program and its help: a first `make run` need not wait for the
# tests and benchmarks to compile.
run: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target rootline
	$(BUILD_DIR)/rootline

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# `make install PREFIX=$HOME/.local` installs for one user; root is needed for
# the default /usr/local.
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# A Debian package of the same files under /usr, left in $(BUILD_DIR).
package: build
	cd $(BUILD_DIR) && cpack -G DEB

# The suite under AddressSanitizer and UndefinedBehaviorSanitizer in
# build-check/, then every fuzz target for a bounded time.
check: setup
	JOBS=$(JOBS) scripts/check.sh
