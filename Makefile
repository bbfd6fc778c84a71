# The README's commands. Everything else is CMake's business.
JOBS ?= $(shell nproc)
BUILD := build/release
ASAN := build/asan
TSAN := build/tsan
FUZZ := build/fuzz
FUZZ_RUNS ?= 10000000
FUZZ_TIME ?= 0
CTEST_FLAGS ?= --output-on-failure -j $(JOBS)

.PHONY: run test tsan valgrind bench fuzz fuzz-smoke build build-asan build-fuzz deps deps-test clean

deps:
	./scripts/install-deps

deps-test:
	./scripts/install-deps --test

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release

$(ASAN)/CMakeCache.txt:
	cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON

$(TSAN)/CMakeCache.txt:
	cmake -S . -B $(TSAN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_TSAN=ON

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

build-asan: $(ASAN)/CMakeCache.txt
	cmake --build $(ASAN) -j $(JOBS)

# The fuzz targets need clang (libFuzzer); they are a CMake project of their own.
$(FUZZ)/CMakeCache.txt:
	cmake -S fuzz -B $(FUZZ) -G Ninja -DCMAKE_CXX_COMPILER=clang++

build-fuzz: $(FUZZ)/CMakeCache.txt
	cmake --build $(FUZZ) -j $(JOBS)

run: deps
	$(MAKE) build
	./$(BUILD)/orvane

test: deps-test
	$(MAKE) build build-asan
	$(MAKE) fuzz-smoke
	cd $(BUILD) && ctest $(CTEST_FLAGS)
	cd $(ASAN) && ctest $(CTEST_FLAGS)
	$(MAKE) tsan
	$(MAKE) valgrind

# The engines' worker threads under ThreadSanitizer: the engine tests, in process and end to end.
tsan: deps-test $(TSAN)/CMakeCache.txt
	cmake --build $(TSAN) -j $(JOBS)
	cd $(TSAN) && ctest $(CTEST_FLAGS) -R '^(Engines|EnginesScreen|EnginesE2E|RowCounts|AcceleratedEngines|WorkerThread)'

# The engines' vector loops under valgrind's memcheck, which has no AVX-512 and so runs the SSE2
# and AVX2 loops: the row and engine tests in process (the row tests compare every width the
# processor reports), then the binary on each engine, interrupted and resumed, with each width.
VALGRIND := valgrind -q --error-exitcode=99
VALGRIND_PICTURES := 0,0,-2,2,4,120,150 0,1,-2,2,4,120,150 1,0,-2,2,4,120,150 \
	1,1,-2,2,4,120,150 0,1,-0.75,0.1,0.02,200,250 1,0,-1.5,1.5,3,333,254
valgrind: deps-test
	$(MAKE) build
	cd $(BUILD)/tests && $(VALGRIND) ./accelerated_engines_test --gtest_brief=1 \
		--gtest_filter='RowCounts.*:AcceleratedEngines.*'
	cd $(BUILD)/tests && $(VALGRIND) ./engines_test --gtest_brief=1
	for width in SSE2 AVX2; do \
		./$(BUILD)/orvane --headless --vector-width $$width --keys '' 2>/dev/null || \
			{ echo "memcheck: this processor has no $$width"; continue; }; \
		for picture in $(VALGRIND_PICTURES); do \
			echo "memcheck: $$width $$picture"; \
			$(VALGRIND) ./$(BUILD)/orvane --headless --vector-width $$width --threads 3 \
				--picture $$picture --keys '<after 2000>x<after 5000>x' || exit 1; \
		done; \
	done

bench: deps-test
	$(MAKE) build
	cmake --build $(BUILD) --target benchmarks -j $(JOBS)
	@uptime
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $$b; done

# Fuzzes the image-file reader with FUZZ_RUNS inputs (or for FUZZ_TIME seconds, when not 0),
# keeping what it finds in build/fuzz/corpus.
fuzz: deps-test
	$(MAKE) build-fuzz
	mkdir -p $(FUZZ)/corpus
	./$(FUZZ)/image_file_seeds $(FUZZ)/corpus
	./$(FUZZ)/image_file_fuzz -runs=$(FUZZ_RUNS) -max_total_time=$(FUZZ_TIME) -max_len=4096 \
		-artifact_prefix=$(FUZZ)/ $(FUZZ)/corpus

# The short, repeatable fuzz run of `make test`.
fuzz-smoke:
	$(MAKE) build-fuzz
	rm -rf $(FUZZ)/smoke && mkdir -p $(FUZZ)/smoke
	./$(FUZZ)/image_file_seeds $(FUZZ)/smoke
	./$(FUZZ)/image_file_fuzz -runs=200000 -max_total_time=45 -seed=1 -max_len=4096 \
		-artifact_prefix=$(FUZZ)/ $(FUZZ)/smoke > $(FUZZ)/smoke.log 2>&1 || (tail -n 40 $(FUZZ)/smoke.log; exit 1)
	@tail -n 1 $(FUZZ)/smoke.log

clean:
	rm -rf build
