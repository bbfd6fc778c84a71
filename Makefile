# The README's commands. Everything else is CMake's business.
JOBS ?= $(shell nproc)
BUILD := build/release
ASAN := build/asan
TSAN := build/tsan
CTEST_FLAGS ?= --output-on-failure -j $(JOBS)

.PHONY: run test tsan bench fuzz build build-asan deps deps-test clean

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

run: deps
	$(MAKE) build
	./$(BUILD)/orvane

test: deps-test
	$(MAKE) build build-asan
	cd $(BUILD) && ctest $(CTEST_FLAGS)
	cd $(ASAN) && ctest $(CTEST_FLAGS)
	$(MAKE) tsan

# The engines' worker threads under ThreadSanitizer: the engine tests, in process and end to end.
tsan: deps-test $(TSAN)/CMakeCache.txt
	cmake --build $(TSAN) -j $(JOBS)
	cd $(TSAN) && ctest $(CTEST_FLAGS) -R '^(Engines|EnginesScreen|EnginesE2E|RowCounts|AcceleratedEngines)'

bench: deps-test
	$(MAKE) build
	cmake --build $(BUILD) --target benchmarks -j $(JOBS)
	@uptime
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $$b; done

clean:
	rm -rf build
