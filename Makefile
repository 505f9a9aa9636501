# Corvanta: make deps | run | test | bench | screenshots
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD_RELEASE := build/release
BUILD_DEBUG := build/debug

# Debian's packages, by what needs them. The desktop program alone: RUN_PACKAGES (about
# 220 MB to download on a fresh Debian 13, 180 MB on 12). The tests add TEST_PACKAGES, the
# browser build WEB_PACKAGES (Emscripten, about 390 MB on 13, 250 MB on 12), its test
# WEB_TEST_PACKAGES (Chromium, and Node.js with npm for the test's driver, about 200 MB),
# the benchmarks BENCH_PACKAGES, the Debian package PACKAGE_PACKAGES.
# Every name here is one that Debian 13 and Debian 12 both have: libclang-rt-dev is the
# runtime (the sanitizers, libFuzzer) of the release's clang (19 on 13, 14 on 12), and
# p7zip-full is on 13 the transitional package for 7zip, which keeps the 7z command.
RUN_PACKAGES := cmake g++ make pkg-config libsdl2-dev libpng-dev nlohmann-json3-dev
# corvanta-headless --export: the music as FLAC (libFLAC), SHA-256 and the book's UUID (Nettle).
RUN_PACKAGES += libflac-dev nettle-dev
TEST_PACKAGES := libgtest-dev googletest clang clang-format clang-tidy libclang-rt-dev unzip p7zip-full \
  xvfb xauth xdotool x11-apps x11-utils imagemagick bc sox openmpt123 xmp libxmp-dev gzip \
  desktop-file-utils appstream
# The author's kit's JSON Schemas, checked by Debian's python3-jsonschema.
TEST_PACKAGES += python3-jsonschema
# The exported issue's checks: HTML Tidy, LinkChecker and EPUBCheck (with the Java runtime
# it needs, default-jre); w3m and pandoc read its pages and its book as text.
TEST_PACKAGES += tidy linkchecker epubcheck w3m pandoc
WEB_PACKAGES := emscripten
WEB_TEST_PACKAGES := chromium nodejs npm
BENCH_PACKAGES := libbenchmark-dev
PACKAGE_PACKAGES := dpkg-dev fakeroot file lintian desktop-file-utils appstream
# The desktop entry's start as a desktop makes it: a window manager, and gio launch.
TEST_PACKAGES += openbox libglib2.0-bin
# The desktop's keyboard layouts: setxkbmap and the layouts it sets.
TEST_PACKAGES += x11-xkb-utils xkb-data
# The package's copyright file read as Debian's machine-readable format.
TEST_PACKAGES += python3-debian
INSTALL := tools/install-packages.sh

# One recipe at a time: two package installs never run at once.
.NOTPARALLEL:

.PHONY: all deps deps-run deps-test deps-web deps-web-test deps-bench run test bench screenshots release debug \
  clean web serve web-test test-fresh format format-check lint

all: release

# make deps installs everything below; each build installs only what it needs.
deps: deps-run deps-test deps-web deps-web-test deps-bench deps-package

deps-run:
	@$(INSTALL) $(RUN_PACKAGES)

deps-test: deps-run
	@$(INSTALL) $(TEST_PACKAGES)

deps-web: deps-run
	@$(INSTALL) $(WEB_PACKAGES)

# The browser test's driver, from the npm registry, as the lock file pins it.
deps-web-test: deps-run
	@$(INSTALL) $(WEB_TEST_PACKAGES)
	@if ! cmp -s tests/web/package-lock.json tests/web/node_modules/.installed-lock.json; then \
	  cd tests/web && npm ci --no-audit --no-fund --loglevel=error && cp package-lock.json node_modules/.installed-lock.json; \
	fi

deps-bench: deps-test deps-web deps-web-test
	@$(INSTALL) $(BENCH_PACKAGES)

# The release build holds the programs only (its tests are the debug build's).
release: deps-run
	cmake -S . -B $(BUILD_RELEASE) -DCMAKE_BUILD_TYPE=Release -DCORVANTA_TESTS=OFF >/dev/null
	cmake --build $(BUILD_RELEASE) -j $(JOBS)

# DEBUG_CMAKE_FLAGS: more settings of the debug build (CI: -DCORVANTA_REQUIRE_ALL_TESTS=ON,
# so that a test group whose tools are missing fails instead of being left out, and
# -DCORVANTA_WERROR=ON, so that any warning fails the build).
debug: deps-test
	cmake -S . -B $(BUILD_DEBUG) -DCMAKE_BUILD_TYPE=Debug -DCORVANTA_SANITIZE=ON $(DEBUG_CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD_DEBUG) -j $(JOBS)

# The magazine runs in run/, where its data files, saved reviews and screenshots land.
run: release
	mkdir -p run && cd run && ../$(BUILD_RELEASE)/corvanta

# The bounded fuzz run first, then CTest (every test once: a test that fails has failed),
# then the browser build in Chromium, whose summary line closes the output.
test: deps-test deps-web deps-web-test debug
	@if [ -x fuzz/run.sh ]; then fuzz/run.sh; fi
	cd $(BUILD_DEBUG) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory web-test

# The whole fault campaign on the debug build (tools/faults/campaign.py): every file call
# of each writer (a run's data files, review, shot and report, the export, kebpack build,
# the desktop's F12 under Xvfb) failed in turn with EIO, ENOSPC, EINTR and a short write,
# and the writer killed before and after it, and two runs started together in one folder;
# prints trials, survived and findings. make test runs a short, fixed subset of it.
FAULT_JOBS ?= 8
faults: debug
	python3 tools/faults/campaign.py --shim $(CURDIR)/$(BUILD_DEBUG)/tests/libfault_shim.so \
	  --headless $(CURDIR)/$(BUILD_DEBUG)/corvanta-headless --kebpack $(CURDIR)/$(BUILD_DEBUG)/tools/kebpack/kebpack \
	  --desktop $(CURDIR)/$(BUILD_DEBUG)/corvanta --issue $(CURDIR)/issue --jobs $(FAULT_JOBS)

bench: deps-bench web
	cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DCORVANTA_BENCH=ON >/dev/null
	cmake --build build/bench -j $(JOBS)
	@if [ -x bench/run.sh ]; then bench/run.sh build/bench; fi

screenshots: release
	@if [ -x tools/screenshots.sh ]; then tools/screenshots.sh $(BUILD_RELEASE) screenshots; fi

# The browser build: Emscripten from Debian's package; the issue's resources are made by
# a kebpack built for this machine, the page's icon by the program that draws the desktop icons.
EMSCRIPTEN_ENV := NODE_PATH=/usr/share/nodejs
WEB_PORT ?= 8093

web: deps-web
	cmake -S . -B $(BUILD_RELEASE) -DCMAKE_BUILD_TYPE=Release -DCORVANTA_TESTS=OFF >/dev/null
	cmake --build $(BUILD_RELEASE) -j $(JOBS) --target kebpack corvanta_make_icons
	$(EMSCRIPTEN_ENV) emcmake cmake -S . -B build/web-cmake -DCMAKE_BUILD_TYPE=Release -DCORVANTA_WEB=ON \
	  -DCORVANTA_HOST_KEBPACK=$(CURDIR)/$(BUILD_RELEASE)/tools/kebpack/kebpack \
	  -DCORVANTA_HOST_MAKE_ICONS=$(CURDIR)/$(BUILD_RELEASE)/packaging/corvanta_make_icons >/dev/null
	$(EMSCRIPTEN_ENV) cmake --build build/web-cmake -j $(JOBS)
	@ls -l build/web

# The browser build in Debian's Chromium against the headless program (tests/web/run.sh,
# bounded by WEB_TEST_LIMIT seconds, 300 by default).
web-test: deps-web-test web release
	tests/web/run.sh $(BUILD_RELEASE)/corvanta-headless

# The live preview (docs/your-own-issue.md): kebpack watch rebuilds build/preview's issue
# file from ISSUE (issue/ by default) on every save, and the desktop shows it, starting
# again at its page on each build. Ctrl+C ends both.
ISSUE ?= issue
.PHONY: preview
preview: release
	@mkdir -p build/preview run
	@$(BUILD_RELEASE)/tools/kebpack/kebpack watch $(ISSUE) build/preview/issue.corvanta & watch=$$!; \
	trap 'kill $$watch 2>/dev/null' EXIT INT TERM; \
	for i in $$(seq 1 100); do [ -s build/preview/issue.corvanta ] && break; sleep 0.1; done; \
	cd run && ../$(BUILD_RELEASE)/corvanta --issue ../build/preview/issue.corvanta --watch

serve: web
	@echo "Corvanta at http://127.0.0.1:$(WEB_PORT)/corvanta.html (Ctrl+C stops)"
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory build/web

# A fresh Debian root of release SUITE (trixie, Debian 13, by default; bookworm for Debian
# 12), made with debootstrap: make run's set-up with the window under Xvfb, then make test,
# then make deb and the package installed in a second fresh root, each step timed
# (tools/test-fresh.sh; needs root, downloads every package, so it is not part of make test).
SUITE ?= trixie
test-fresh:
	tools/test-fresh.sh $(SUITE)

clean:
	rm -rf build

# The one formatting of every C and C++ source, as .clang-format states it (Debian's
# clang-format, in TEST_PACKAGES): make format rewrites the files, make format-check lists
# the files that differ and fails.
FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h' '*.c')
format:
	@clang-format -i $(FORMAT_FILES)

# The pinned formatting is clang-format 14's (Debian 12's); another major version lays a
# few constructs out otherwise, so there the check says so and passes.
CLANG_FORMAT_MAJOR = $(shell clang-format --version 2>/dev/null | sed -n 's/.*version \([0-9]*\).*/\1/p')
format-check:
	@if [ "$(CLANG_FORMAT_MAJOR)" != 14 ]; then \
	  echo "make format-check: clang-format $(CLANG_FORMAT_MAJOR) is not the pinned 14; not checked"; exit 0; fi; \
	off=$$(for f in $(FORMAT_FILES); do clang-format --dry-run --Werror "$$f" >/dev/null 2>&1 || echo "$$f"; done); \
	if [ -n "$$off" ]; then echo "make format-check: these files differ from .clang-format (make format):"; \
	  echo "$$off"; exit 1; fi; echo "make format-check: every source as .clang-format states"

# The whole tree, the tests included, built by clang with every warning an error
# (CORVANTA_WERROR), into build/clang, without the sanitizers: GCC's debug build has them.
# clang's -Wconversion reaches further than GCC's (-Wshorten-64-to-32,
# -Wimplicit-int-conversion and the like). CLANG_CMAKE_FLAGS: more settings (CI:
# -DCORVANTA_REQUIRE_ALL_TESTS=ON, so that every test group is built).
BUILD_CLANG := build/clang
.PHONY: clang-werror
clang-werror: deps-test
	cmake -S . -B $(BUILD_CLANG) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCORVANTA_WERROR=ON $(CLANG_CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD_CLANG) -j $(JOBS)

# clang-tidy over src/ and tools/ with the checks .clang-tidy names (every finding is an
# error), on the debug build's compile commands.
lint: debug
	@run-clang-tidy -p $(BUILD_DEBUG) -j $(JOBS) -quiet '$(CURDIR)/(src|tools)/' >$(BUILD_DEBUG)/lint.log 2>&1; \
	status=$$?; grep -E '(warning|error): ' $(BUILD_DEBUG)/lint.log | sort -u; \
	if [ $$status -ne 0 ]; then echo "make lint: clang-tidy found the above ($(BUILD_DEBUG)/lint.log)"; exit 1; fi; \
	echo "make lint: clean"

# Installing and the Debian package. make install [PREFIX=/usr/local] [DESTDIR=...] puts
# the programs, the desktop entry, the icons, the manual pages and the AppStream metadata
# under PREFIX (packaging/CMakeLists.txt lists them). make deb builds
# build/deb/corvanta_VERSION_ARCH.deb with CPack, Debian's build flags and dependencies
# from dpkg-shlibdeps, then runs lintian on it (an error or a warning fails) and
# validates its desktop entry and AppStream metadata. The tests' install check validates
# them too (desktop-file-utils and appstream are among TEST_PACKAGES). Corvanta has no
# homepage yet: Debian 13's lintian reports AppStream 1.0's warning about the missing one
# as appstream-metadata-validation-failed, so that tag is suppressed where lintian has it
# (Debian 12's has no such check, and refuses a tag it does not know), and
# tools/validate-metainfo.sh then validates the metadata with every other check.
PREFIX ?= /usr/local
BUILD_DEB := build/deb
.PHONY: install deps-package deb

install: release
	cmake --install $(BUILD_RELEASE) --prefix $(PREFIX)

deps-package: deps-run
	@$(INSTALL) $(PACKAGE_PACKAGES)

deb: deps-package
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	cmake -S . -B $(BUILD_DEB) -DCMAKE_BUILD_TYPE=Release -DCORVANTA_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
	  -DCMAKE_C_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CFLAGS)" \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" >/dev/null
	cmake --build $(BUILD_DEB) -j $(JOBS)
	rm -f $(BUILD_DEB)/corvanta_*.deb
	cd $(BUILD_DEB) && cpack -G DEB
	if lintian-explain-tags appstream-metadata-validation-failed >/dev/null 2>&1; then \
	  suppress="--suppress-tags appstream-metadata-validation-failed"; fi; \
	lintian --fail-on error,warning $${suppress:-} $(BUILD_DEB)/corvanta_*.deb
	desktop-file-validate packaging/org.corvanta.Corvanta.desktop
	tools/validate-metainfo.sh $(BUILD_DEB)/packaging/org.corvanta.Corvanta.metainfo.xml

# The issue as a plain archive: the web pages, their plain-text twins, the saved reviews,
# the pictures, the music and issue.epub, written by corvanta-headless --export into
# build/export, with the browser build (make web) beside index.html for the pages' links
# into the magazine.
.PHONY: export
export: release web
	$(BUILD_RELEASE)/corvanta-headless --export build/export --with-web build/web

# make fuzz: every fuzz target for FUZZ_SECONDS each (fuzz/run.sh --each), the corpora
# kept from run to run in build/fuzz/corpus-NAME, what a target finds left beside them.
# make monkey: MONKEY_RUNS random-event runs of MONKEY_EVENTS events each through the
# sanitizer build's corvanta-headless (tools/monkey.sh), in build/monkey.
FUZZ_SECONDS ?= 300
MONKEY_RUNS ?= 20
MONKEY_EVENTS ?= 5000
.PHONY: fuzz monkey

fuzz: deps-test
	JOBS=$(JOBS) fuzz/run.sh --each $(FUZZ_SECONDS)

monkey: debug
	tools/monkey.sh $(BUILD_DEBUG)/corvanta-headless $(BUILD_DEBUG)/tests/review_pages $(MONKEY_RUNS) $(MONKEY_EVENTS) build/monkey
