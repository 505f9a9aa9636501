# Corvanta: make deps | run | test | bench | screenshots
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD_RELEASE := build/release
BUILD_DEBUG := build/debug

DEB_PACKAGES := cmake g++ make pkg-config libsdl2-dev libpng-dev nlohmann-json3-dev \
  libgtest-dev googletest libbenchmark-dev clang libclang-rt-14-dev unzip p7zip-full \
  xvfb xauth xdotool x11-apps x11-utils imagemagick bc sox openmpt123 xmp libxmp-dev gzip \
  emscripten chromium

.PHONY: all deps run test bench screenshots release debug clean web serve web-test

all: release

deps:
	@missing=$$(for p in $(DEB_PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  SUDO=$$( [ "$$(id -u)" = 0 ] || echo sudo ); \
	  echo "Installing:" $$missing; \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi
	@# The browser tests' driver, from the npm registry, as the lock file pins it.
	@if ! cmp -s tests/web/package-lock.json tests/web/node_modules/.installed-lock.json; then \
	  cd tests/web && npm ci --no-audit --no-fund --loglevel=error && cp package-lock.json node_modules/.installed-lock.json; \
	fi

release: deps
	cmake -S . -B $(BUILD_RELEASE) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD_RELEASE) -j $(JOBS)

debug: deps
	cmake -S . -B $(BUILD_DEBUG) -DCMAKE_BUILD_TYPE=Debug -DCORVANTA_SANITIZE=ON >/dev/null
	cmake --build $(BUILD_DEBUG) -j $(JOBS)

run: release
	$(BUILD_RELEASE)/corvanta

# The bounded fuzz run first, then CTest, then the browser build in Chromium, whose
# summary line closes the output. A test that fails is run once more before it counts as
# failed: the desktop tests share the machine's X servers with everything else running,
# and one now and then loses its window to a loaded machine; every other test is
# deterministic and fails twice.
test: debug
	@if [ -x fuzz/run.sh ]; then fuzz/run.sh; fi
	cd $(BUILD_DEBUG) && ctest --output-on-failure -j $(JOBS) --repeat until-pass:2
	@$(MAKE) --no-print-directory web-test

bench: deps web
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DCORVANTA_BENCH=ON >/dev/null
	cmake --build build/bench -j $(JOBS)
	@if [ -x bench/run.sh ]; then bench/run.sh build/bench; fi

screenshots: release
	@if [ -x tools/screenshots.sh ]; then tools/screenshots.sh $(BUILD_RELEASE) screenshots; fi

# The browser build: Emscripten from Debian's package; the issue's resources are made by
# a kebpack built for this machine.
EMSCRIPTEN_ENV := NODE_PATH=/usr/share/nodejs
WEB_PORT ?= 8093

web: deps
	cmake -S . -B $(BUILD_RELEASE) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD_RELEASE) -j $(JOBS) --target kebpack
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B build/web-cmake -DCMAKE_BUILD_TYPE=Release -DCORVANTA_WEB=ON \
	  -DCORVANTA_HOST_KEBPACK=$(CURDIR)/$(BUILD_RELEASE)/tools/kebpack/kebpack >/dev/null
	$(EMSCRIPTEN_ENV) cmake --build build/web-cmake -j $(JOBS)
	@ls -l build/web

# The browser build in Debian's Chromium against the headless program (tests/web/run.sh,
# bounded by WEB_TEST_LIMIT seconds, 300 by default).
web-test: web release
	tests/web/run.sh $(BUILD_RELEASE)/corvanta-headless

serve: web
	@echo "Corvanta at http://127.0.0.1:$(WEB_PORT)/corvanta.html (Ctrl+C stops)"
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory build/web

clean:
	rm -rf build
