# make test: install what is missing, build, run every suite (Linux plain and
# sanitizer builds, Windows 64- and 32-bit under Wine), each whatever the others
# gave, then a table of them; fails when any failed or left a process running.
# make demo: the whole update job on a built-in sample (make demo-windows: under Wine).
SHELL := /bin/bash
JOBS ?= $(shell nproc)
GEN := $(shell command -v ninja >/dev/null 2>&1 && echo -G Ninja)
# Four builds share most sources: a compiler cache, when present, keeps rebuilds short.
ifneq ($(shell command -v ccache),)
export CMAKE_C_COMPILER_LAUNCHER := ccache
export CMAKE_CXX_COMPILER_LAUNCHER := ccache
export CCACHE_BASEDIR := $(CURDIR)
endif
SAN_ENV := ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1 \
           UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
           LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0

.PHONY: test deps build build-san windows win32 win64 dist test-plain test-san test-windows test-win32 test-win64 \
        bench bench-pair fuzz demo demo-windows clean

test: deps
	MAKE="$(MAKE)" scripts/test-suites $(JOBS)

deps:
	scripts/install-deps

build:
	cmake -S . -B build $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS)

build-san:
	cmake -S . -B build-san $(GEN) -DCMAKE_BUILD_TYPE=Debug -DLMU_SANITIZE=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build build-san -j $(JOBS)

# Every Windows binary and its tests, for 32-bit (build-win32/, the client's
# own architecture) and 64-bit Windows (build-win64/).
windows: win32 win64

win32:
	cmake -S . -B build-win32 $(GEN) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
	cmake --build build-win32 -j $(JOBS)

win64:
	cmake -S . -B build-win64 $(GEN) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake
	cmake --build build-win64 -j $(JOBS)

test-plain: build
	ctest --test-dir build --output-on-failure -j $(JOBS)

test-san: build-san
	$(SAN_ENV) ctest --test-dir build-san --output-on-failure -j $(JOBS) -LE nosan

# build/lmupdate_VERSION_ARCH.deb (checked by lintian), build-win32/LMUpdate-VERSION-win32.zip
# and build-win64/LMUpdate-VERSION-win64.zip; with SIGN_CERT=cert.pem SIGN_KEY=key.pem
# the Windows binaries in the zips are signed (osslsigncode).
dist: deps build windows
	rm -f build/lmupdate_*.deb
	cd build && cpack
	scripts/lint-deb build/lmupdate_*.deb
	cd build-win32 && LMU_SIGN_CERT="$(SIGN_CERT)" LMU_SIGN_KEY="$(SIGN_KEY)" cpack
	cd build-win64 && LMU_SIGN_CERT="$(SIGN_CERT)" LMU_SIGN_KEY="$(SIGN_KEY)" cpack

# Both Windows builds under Wine (the 32-bit one in WOW64, as on a 64-bit
# Windows); the end-to-end test compares the Windows tools with build/'s.
# A machine that cannot run 32-bit code says so and skips that build (exit 77).
test-windows: test-win64 test-win32

test-win64: win64 build
	scripts/test-windows build-win64 -j $(JOBS)

test-win32: win32 build
	scripts/test-windows build-win32 -j $(JOBS) || [ $$? -eq 77 ]

bench: build
	scripts/run-benchmarks

# The real pair of bench/delta_update_bench.sh: LMUpdate.exe at an earlier
# commit and at this tree, into build-pair/ (minutes; the bench then uses it).
bench-pair:
	JOBS=$(JOBS) scripts/lmupdate-exe-pair $(PAIR_COMMIT)

# Every fuzz target for FUZZ_SECONDS (default 600) each, or FUZZ_RUNS executions;
# not part of make test.
fuzz: build-san
	scripts/run-fuzzers

demo: deps build
	scripts/demo

# The same with LMUpdate.exe under Wine (the release is made by the Linux lmpublish).
demo-windows: deps build windows
	scripts/demo-windows

clean:
	rm -rf build build-san build-win64 build-win32
