# The README's two commands, `make demo` and `make test`, work on a fresh
# Debian machine: both install what is missing first.
BUILD      ?= build
BENCHBUILD ?= build-release
CMAKE_GEN  := -G Ninja
JOBS       ?= 2
# `make install` builds an optimised tree of the three programs (configured
# once) and installs them with their manual pages under $(DESTDIR)$(PREFIX).
PREFIX     ?= /usr/local
DESTDIR    ?=
INSTBUILD  ?= build-install

.PHONY: all deps build test demo bench clean install fuzz deb deb-test

all: build

deps:
	@./scripts/install-deps.sh

# The tests build with AddressSanitizer and UBSan.
$(BUILD)/build.ninja: CMakeLists.txt
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_FLAGS="-O1 -g" -DSLIDESAVER_SANITIZE=ON -DSLIDESAVER_WERROR=ON

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test: build
	./scripts/run-tests.sh $(BUILD)

# The demo builds its own optimised tree of just the programs it runs.
demo: deps
	JOBS=$(JOBS) ./scripts/demo.sh

bench: deps
	cmake -S . -B $(BENCHBUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DSLIDESAVER_BENCH=ON -DSLIDESAVER_TESTS=OFF
	cmake --build $(BENCHBUILD) -j $(JOBS) --target benchmarks
	./scripts/run-bench.sh $(BENCHBUILD)

# Every fuzz target, one after the other, FUZZ_SECONDS each (clang, libFuzzer).
FUZZ_SECONDS ?= 600
fuzz: deps
	JOBS=$(JOBS) FUZZ_SECONDS=$(FUZZ_SECONDS) ./scripts/fuzz.sh

install: deps
	test -f $(INSTBUILD)/build.ninja || \
	  cmake -S . -B $(INSTBUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DSLIDESAVER_TESTS=OFF
	cmake --build $(INSTBUILD) -j $(JOBS) --target slidesaver slidesaver-pack slidesaver-render slidesaver-maker
	DESTDIR=$(DESTDIR) cmake --install $(INSTBUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(BENCHBUILD) build-demo build-fuzz $(INSTBUILD) $(DEBBUILD)

# The Debian packages slidesaver and slidesaver-windows, built from a copy
# of the tree with dpkg-buildpackage into $(DEBBUILD). `make deb-test`
# builds them again in a temporary folder, checks their contents, installs
# them into a temporary root and makes and verifies a saver with the
# installed tools; it takes several minutes, so `make test` only checks
# that the version's homes agree.
DEBBUILD ?= build-deb
deb:
	@./scripts/install-deps.sh deb
	JOBS=$(JOBS) ./scripts/deb.sh $(DEBBUILD)

deb-test:
	@./scripts/install-deps.sh deb
	JOBS=$(JOBS) ./scripts/deb-test.sh

# The Windows saver, cross-compiled with Debian's mingw-w64 into
# $(WINBUILD): app/slidesaver.scr (the player) and tools/slidesaver-pack.exe.
# `make test` also builds and runs its tests under Wine.
WINBUILD ?= build-windows
.PHONY: windows
windows: deps
	test -f $(WINBUILD)/build.ninja || cmake -S . -B $(WINBUILD) $(CMAKE_GEN) \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release
	cmake --build $(WINBUILD) -j $(JOBS) --target slidesaver slidesaver-pack
