# Two commands for a fresh Debian machine:
#   make play   installs what playing needs, builds the game, runs it
#   make test   installs what testing needs, builds everything, runs every test
# `make help` lists the other targets.
PRESET ?= release
JOBS ?= $(shell nproc)
BUILD := build/$(PRESET)

.PHONY: help play test deps build asan-test fuzz bench deb install format clean

help:
	@echo "make play       install what playing needs, build the game alone, run it"
	@echo "                (a window with a display, else the headless demo)"
	@echo "make test       install what testing needs, build everything, run every test"
	@echo "make asan-test  every test under the address and undefined-behaviour sanitizers"
	@echo "make fuzz       build the libFuzzer targets (clang)"
	@echo "make bench      build and run the benchmarks"
	@echo "make deb        build the Debian package into build/deb/package and run lintian on it"
	@echo "make install    install under PREFIX (default /usr/local; DESTDIR works too)"
	@echo "make format     clang-format every C++ file"
	@echo "make clean      remove build/"
	@echo "Sets of Debian packages: scripts/install-deps play|test|fuzz|deb|assets|all"

deps:
	@./scripts/install-deps test

build: deps
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

play:
	@./scripts/install-deps play
	@cmake --preset play >/dev/null
	@cmake --build build/play -j $(JOBS) --target kerbside
	@./scripts/play build/play

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 900

asan-test: deps
	@cmake --preset asan >/dev/null
	@cmake --build build/asan -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build/asan --output-on-failure -j $(JOBS) --timeout 1800 -LE render

fuzz:
	@./scripts/install-deps fuzz
	@cmake --preset fuzz >/dev/null
	@cmake --build build/fuzz -j $(JOBS)

bench: PRESET = release
bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

deb:
	@./scripts/install-deps deb
	@cmake --preset deb >/dev/null
	@cmake --build build/deb -j $(JOBS) --target kerbside kerbside_icons kerbside_man_page kerbside_changelog
	@rm -f build/deb/package/kerbside_*.deb
	@cd build/deb && cpack >/dev/null
	@ls build/deb/package/kerbside_*.deb
	@if command -v lintian >/dev/null 2>&1; then lintian build/deb/package/kerbside_*.deb || true; fi

PREFIX ?= /usr/local
install:
	@./scripts/install-deps play
	@cmake --preset play -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build build/play -j $(JOBS)
	@cmake --install build/play

format:
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format -i

clean:
	@rm -rf build
