# make test: install what is missing, build, run every test (plain and sanitizer builds).
# make demo: the whole update job on a built-in sample.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
GEN := $(shell command -v ninja >/dev/null 2>&1 && echo -G Ninja)
SAN_ENV := ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1 \
           UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
           LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0

.PHONY: test deps build build-san test-plain test-san bench demo clean

test: deps
	$(MAKE) test-plain
	$(MAKE) test-san

deps:
	scripts/install-deps

build:
	cmake -S . -B build $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS)

build-san:
	cmake -S . -B build-san $(GEN) -DCMAKE_BUILD_TYPE=Debug -DLMU_SANITIZE=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build build-san -j $(JOBS)

test-plain: build
	ctest --test-dir build --output-on-failure -j $(JOBS)

test-san: build-san
	$(SAN_ENV) ctest --test-dir build-san --output-on-failure -j $(JOBS) -LE nosan

bench: build
	scripts/run-benchmarks

demo: deps build
	scripts/demo

clean:
	rm -rf build build-san
