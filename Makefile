# Entry points: `make demo` builds tharsil and runs the bundled example in
# build/demo; `make test` builds everything and runs every test; `make bench`
# runs the benchmarks.
BUILD ?= build
JOBS ?= $(shell nproc)
DEMO ?= examples/first-run

.PHONY: all demo test bench sanitize clean

all: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja

demo: all
	rm -rf $(BUILD)/demo && mkdir -p $(BUILD)/demo
	cp $(DEMO)/*.thr $(BUILD)/demo/
	cd $(BUILD)/demo && printf '1\n' | KVEL="$(CURDIR)/data" ../solver/driver/tharsil
	@echo "Results are in $(BUILD)/demo"

test: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

sanitize:
	cmake -S . -B build-asan -G Ninja -DTHARSIL_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)

bench:
	cmake -S . -B build-bench -G Ninja -DTHARSIL_BENCH=ON -DTHARSIL_TESTS=OFF
	cmake --build build-bench -j $(JOBS)
	for b in build-bench/bench/bench_*; do $$b; done

clean:
	rm -rf $(BUILD) build-asan build-bench
