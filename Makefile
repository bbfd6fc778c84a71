# The README's commands. Everything else is CMake's business.
JOBS ?= $(shell nproc)
BUILD := build/release
ASAN := build/asan
TSAN := build/tsan
FUZZ := build/fuzz
FUZZ_TIME ?= 300
CTEST_FLAGS ?= --output-on-failure -j $(JOBS)

.PHONY: run test tsan bench fuzz fuzz-smoke build build-asan build-fuzz deps deps-test deb clean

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

# The engines' worker threads under ThreadSanitizer: the engine tests, in process and end to end.
tsan: deps-test $(TSAN)/CMakeCache.txt
	cmake --build $(TSAN) -j $(JOBS)
	cd $(TSAN) && ctest $(CTEST_FLAGS) -R '^(Engines|EnginesScreen|EnginesE2E|RowCounts|AcceleratedEngines|WorkerThread)'

bench: deps-test
	$(MAKE) build
	cmake --build $(BUILD) --target benchmarks -j $(JOBS)
	@uptime
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $$b; done

# Fuzzes the image-file reader for FUZZ_TIME seconds, keeping what it finds in build/fuzz/corpus.
fuzz: deps-test
	$(MAKE) build-fuzz
	mkdir -p $(FUZZ)/corpus
	./$(FUZZ)/image_file_seeds $(FUZZ)/corpus
	./$(FUZZ)/image_file_fuzz -max_total_time=$(FUZZ_TIME) -max_len=4096 -artifact_prefix=$(FUZZ)/ $(FUZZ)/corpus

# The short, repeatable fuzz run of `make test`.
fuzz-smoke:
	$(MAKE) build-fuzz
	rm -rf $(FUZZ)/smoke && mkdir -p $(FUZZ)/smoke
	./$(FUZZ)/image_file_seeds $(FUZZ)/smoke
	./$(FUZZ)/image_file_fuzz -runs=20000 -max_total_time=45 -seed=1 -max_len=4096 \
		-artifact_prefix=$(FUZZ)/ $(FUZZ)/smoke > $(FUZZ)/smoke.log 2>&1 || (tail -n 40 $(FUZZ)/smoke.log; exit 1)
	@tail -n 1 $(FUZZ)/smoke.log

# The Debian package (CPack), left here as orvane_VERSION_ARCH.deb for `apt install ./orvane_*.deb`.
deb: deps
	$(MAKE) build
	cd $(BUILD) && cpack -G DEB -B $(CURDIR)/build/deb
	cp build/deb/orvane_*.deb .

clean:
	rm -rf build
