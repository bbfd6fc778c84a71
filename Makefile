# SPDX-License-Identifier: MIT
# The README's commands. Everything else is CMake's business.
JOBS ?= $(shell nproc)
BUILD := build/release
ASAN := build/asan
TSAN := build/tsan
FUZZ := build/fuzz
FUZZ_RUNS ?= 10000000
FUZZ_TIME ?= 0
CTEST_FLAGS ?= --output-on-failure -j $(JOBS)
# Further arguments for every configure of the program's build folders.
CMAKE_ARGS ?=

.PHONY: run test tsan valgrind slurm-test bench fuzz fuzz-smoke build build-tests build-asan build-fuzz build-tsan deps deps-test deb clean web web-run web-test deps-web

deps:
	./scripts/install-deps

deps-test:
	./scripts/install-deps --test

# A build folder counts as configured once CMake has written its build.ninja: a configure that
# failed (a package was missing) writes none, so the next make configures again.
$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF $(CMAKE_ARGS)

$(ASAN)/build.ninja:
	cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON -DBUILD_TESTING=ON $(CMAKE_ARGS)

$(TSAN)/build.ninja:
	cmake -S . -B $(TSAN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_TSAN=ON -DBUILD_TESTING=ON $(CMAKE_ARGS)

# The program, its window and data modules and its icons (for `cmake --install`), nothing else.
build: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target orvane orvane-window orvane-data icons

# The release build with its tests and benchmarks (`make build` leaves them out again only
# when it has to configure afresh). The benchmarks are built here too, so that `make test` finds
# one that no longer compiles.
build-tests:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON $(CMAKE_ARGS) > /dev/null
	cmake --build $(BUILD) -j $(JOBS) --target all benchmarks

build-asan: $(ASAN)/build.ninja
	cmake --build $(ASAN) -j $(JOBS)

# The fuzz targets need clang (libFuzzer); they are a CMake project of their own.
$(FUZZ)/build.ninja:
	cmake -S fuzz -B $(FUZZ) -G Ninja -DCMAKE_CXX_COMPILER=clang++

build-fuzz: $(FUZZ)/build.ninja
	cmake --build $(FUZZ) -j $(JOBS)

run: deps
	$(MAKE) build
	./$(BUILD)/orvane

# The set-up (packages, every build) stops at the first failure; then every test pass runs to
# its end whatever the others did, and a table at the end says how each went
# (scripts/run-test-passes), failing when any failed.
test: deps-test deps-web
	$(MAKE) build-tests build-asan build-fuzz build-tsan web
	./scripts/run-test-passes \
		'release=cd $(BUILD) && ctest $(CTEST_FLAGS)' \
		'asan=cd $(ASAN) && ctest $(CTEST_FLAGS)' \
		'fuzz-smoke=$(MAKE) --no-print-directory fuzz-smoke' \
		'tsan=$(MAKE) --no-print-directory tsan' \
		'valgrind=$(MAKE) --no-print-directory valgrind' \
		'web-test=$(MAKE) --no-print-directory web-test' \
		'slurm=$(MAKE) --no-print-directory slurm-test'

build-tsan: $(TSAN)/build.ninja
	cmake --build $(TSAN) -j $(JOBS)

# The engines' worker threads, the deep view's calculating thread and the movie's threads (frames
# made and written, keyframes read ahead, bands coloured) under ThreadSanitizer: the engine, deep
# view and movie tests, in process and end to end.
tsan: deps-test
	$(MAKE) build-tsan
	cd $(TSAN) && ctest $(CTEST_FLAGS) -R '^(Engines|EnginesScreen|EnginesE2E|RowCounts|AcceleratedEngines|WorkerThread|Render|EveryEngine/RenderCounts|DeepEngine|DeepRender|DeepView|HeadlessSecondScreen|Movie|FrameMaker|KeyframeReader)'

# The engines' vector loops under valgrind's memcheck, which has no AVX-512 and so runs the SSE2
# and AVX2 loops: the row and engine tests in process (the row tests compare every width the
# processor reports), then the binary on each engine, interrupted and resumed, with each width.
VALGRIND := valgrind -q --error-exitcode=99
VALGRIND_PICTURES := 0,0,-2,2,4,120,150 0,1,-2,2,4,120,150 1,0,-2,2,4,120,150 \
	1,1,-2,2,4,120,150 0,1,-0.75,0.1,0.02,200,250 1,0,-1.5,1.5,3,335,254
valgrind: deps-test
	$(MAKE) build-tests
	cd $(BUILD)/tests && $(VALGRIND) ./accelerated_engines_test --gtest_brief=1 \
		--gtest_filter='RowCounts.*:AcceleratedEngines.*'
	cd $(BUILD)/tests && $(VALGRIND) ./engines_test --gtest_brief=1
	cd $(BUILD)/tests && $(VALGRIND) ./deep_engine_test --gtest_brief=1 \
		--gtest_filter='DeepEngine.EveryWidthCountsAsTheOnePixelLoopOnSmallPictures'
	for width in SSE2 AVX2; do \
		./$(BUILD)/orvane --headless --vector-width $$width --keys '' 2>/dev/null || \
			{ echo "memcheck: this processor has no $$width"; continue; }; \
		for picture in $(VALGRIND_PICTURES); do \
			echo "memcheck: $$width $$picture"; \
			$(VALGRIND) ./$(BUILD)/orvane --headless --vector-width $$width --threads 3 \
				--picture $$picture --keys '<after 2000>x<after 5000>x' || exit 1; \
		done; \
	done

# Movies made across machines: on a one-node Slurm cluster that the test starts on this machine
# and stops again (as root), and with the GNU parallel example. The tests install their packages
# themselves (install-deps --slurm), and are skipped, saying why, without them.
slurm-test:
	$(MAKE) build
	./tests/machines/movie_cluster_test.sh $(BUILD)/orvane
	./tests/machines/movie_parallel_test.sh $(BUILD)/orvane

bench: deps-test
	$(MAKE) build-tests
	@uptime
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $$b; done
	@echo "== bench/movie_bench.sh"; bash bench/movie_bench.sh $(BUILD)/orvane
	$(MAKE) web
	node --no-experimental-fetch web/test/browser_bench.mjs --page $(WEB) --native $(BUILD)/orvane

# Fuzzes the image-file reader with FUZZ_RUNS inputs (or for FUZZ_TIME seconds, when not 0),
# keeping what it finds in build/fuzz/corpus. -max_len is the longest file the program writes:
# the header, the 114,004-byte image area and 654 x 654 rows (the most alter mode's steps reach
# from a PIXS off its steps of 5).
fuzz: deps-test
	$(MAKE) build-fuzz
	mkdir -p $(FUZZ)/corpus
	./$(FUZZ)/image_file_seeds $(FUZZ)/corpus > /dev/null
	./$(FUZZ)/image_file_fuzz -runs=$(FUZZ_RUNS) -max_total_time=$(FUZZ_TIME) -max_len=541907 \
		-artifact_prefix=$(FUZZ)/ $(FUZZ)/corpus
	mkdir -p $(FUZZ)/palette-corpus
	./$(FUZZ)/palette_file_fuzz -runs=$(FUZZ_RUNS) -max_total_time=$(FUZZ_TIME) -max_len=65536 \
		-artifact_prefix=$(FUZZ)/ $(FUZZ)/palette-corpus

# The short, repeatable fuzz run of `make test`.
fuzz-smoke:
	$(MAKE) build-fuzz
	rm -rf $(FUZZ)/smoke && mkdir -p $(FUZZ)/smoke
	./$(FUZZ)/image_file_seeds $(FUZZ)/smoke > /dev/null
	./$(FUZZ)/image_file_fuzz -runs=200000 -max_total_time=45 -seed=1 -max_len=541907 \
		-artifact_prefix=$(FUZZ)/ $(FUZZ)/smoke > $(FUZZ)/smoke.log 2>&1 || (tail -n 40 $(FUZZ)/smoke.log; exit 1)
	@tail -n 1 $(FUZZ)/smoke.log
	rm -rf $(FUZZ)/palette-smoke && mkdir -p $(FUZZ)/palette-smoke
	./$(FUZZ)/palette_file_fuzz -runs=200000 -max_total_time=20 -seed=1 -max_len=4096 \
		-artifact_prefix=$(FUZZ)/ $(FUZZ)/palette-smoke > $(FUZZ)/palette-smoke.log 2>&1 || (tail -n 40 $(FUZZ)/palette-smoke.log; exit 1)
	@tail -n 1 $(FUZZ)/palette-smoke.log

# The Debian package (CPack), left here as orvane_VERSION_ARCH.deb for `apt install ./orvane_*.deb`.
deb: deps
	$(MAKE) build
	cd $(BUILD) && cpack -G DEB -B $(CURDIR)/build/deb
	cp build/deb/orvane_*.deb .

clean:
	rm -rf build

# The browser edition (web/CMakeLists.txt, built with Emscripten): static files in build/web.
# emcc needs Debian's Node modules, which this machine's Node does not search by itself. The
# native program is built first: it makes the font data, and the browser tests compare with it.
# GMP and MPFR are built for WebAssembly from Debian's source packages of the native libraries'
# versions, once, into build/web-libs (scripts/build-web-mpfr).
WEB := build/web
WEB_CMAKE := build/web-cmake
WEB_LIBS := build/web-libs
WEB_PORT ?= 8640
WEB_ENV := NODE_PATH=/usr/share/nodejs$${NODE_PATH:+:$$NODE_PATH}

$(WEB_CMAKE)/build.ninja:
	$(WEB_ENV) emcmake cmake -S web -B $(WEB_CMAKE) -G Ninja -DCMAKE_BUILD_TYPE=Release

web: deps-web
	$(MAKE) build
	./scripts/build-web-mpfr $(WEB_LIBS) $(JOBS)
	$(MAKE) $(WEB_CMAKE)/build.ninja
	$(WEB_ENV) cmake --build $(WEB_CMAKE) -j $(JOBS)

web-run: web
	@echo "Orvane in the browser: http://127.0.0.1:$(WEB_PORT)/  (Ctrl+C stops the server)"
	./scripts/web-serve $(WEB) $(WEB_PORT)

# The browser tests: the page in headless Chromium against the native program.
web-test: web
	cd $(WEB_CMAKE) && ctest $(CTEST_FLAGS)

deps-web:
	./scripts/install-deps --web
