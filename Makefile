# Entry points: `make demo` builds tharsil and runs the bundled example in
# build/demo; `make test` builds everything and runs every test; `make asan`
# runs every test built with the address and undefined-behaviour sanitizers;
# `make fuzz` runs each fuzz target for FUZZ_SECONDS; `make bench` runs the
# benchmarks (`make bench-peers` beside the peer solvers); `make same-results BASELINE=/path/to/tharsil` compares the node
# results of the end-to-end cases with those of another build; `make same-all
# BASELINE_BUILD=/path/to/build` runs every end-to-end case of tharsil and
# talvek with both builds and compares every file they leave, byte for byte.
BUILD ?= build
JOBS ?= $(shell nproc)
# CI sets THARSIL_WERROR=ON in the environment: warnings are errors there.
CMAKE_FLAGS = -DTHARSIL_WERROR=$(or $(THARSIL_WERROR),OFF)
DEMO ?= examples/pgas/wedge

.PHONY: all demo test same-results same-all asan tsan fuzz bench bench-peers suitesparse clean

all: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

# The demo builds only the program it runs.
demo: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target tharsil
	rm -rf $(BUILD)/demo && mkdir -p $(BUILD)/demo
	cp $(DEMO)/*.thr $(BUILD)/demo/
	cd $(BUILD)/demo && printf '1\n' | KVEL="$(CURDIR)/data" ../solver/driver/tharsil
	@echo "Results are in $(BUILD)/demo; view them with: gmsh $(BUILD)/demo/*.pos"

test: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

same-results: all
	THARSIL_BASELINE="$(BASELINE)" ctest --test-dir $(BUILD) --output-on-failure -R SameResults -V

CASES ?= $(BUILD)/e2e-cases
same-all: all
	rm -rf $(CASES) && mkdir -p $(CASES)
	THARSIL_CAPTURE="$(abspath $(CASES))" ctest --test-dir $(BUILD) -j $(JOBS) >/dev/null || true
	tests/e2e/same_all.py $(CASES) "$(BASELINE_BUILD)" $(BUILD)

# A sanitizer report ends the program with its own exit status, so that a test
# expecting the fatal stop's status 1 does not take a memory fault for it.
ASAN_ENV = ASAN_OPTIONS=exitcode=86:detect_leaks=1:strict_string_checks=1:check_initialization_order=1 \
           UBSAN_OPTIONS=exitcode=87:halt_on_error=1:print_stacktrace=1

asan:
	cmake -S . -B build-asan -G Ninja $(CMAKE_FLAGS) -DTHARSIL_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	$(ASAN_ENV) ctest --test-dir build-asan --output-on-failure -j $(JOBS)

# The threaded step under the thread sanitizer: the runs on 1, 2 and 3
# threads, the in-process steps of perfect gas and reacting gas and the kept
# sums added node by node, the frontal solver's threaded sweeps and the
# output set's threaded writers (not the examples' long runs, which run on
# one thread). Built with clang++ on LLVM's OpenMP
# runtime, which tells the sanitizer of its barriers (the tests' launcher
# loads its tool library); g++'s runtime does not, and every parallel loop
# would be reported.
tsan:
	cmake -S . -B build-tsan -G Ninja $(CMAKE_FLAGS) -DTHARSIL_TSAN=ON -DCMAKE_CXX_COMPILER=clang++
	cmake --build build-tsan -j $(JOBS) --target tharsil e2e_tests compressible_tests realgas_tests incompressible_tests
	ctest --test-dir build-tsan --output-on-failure -j $(JOBS) -R 'SameResults|PgasStep|StepLoop|Turbulent|NodeThreads|RgasStep|AddKept|ElementBlocks|OneSweep|FrontalBits|ThreadedSolve|OutputThreads' -E '^Examples'

# The fuzz targets need clang++ and its libFuzzer runtime.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= card_text deck mechanism thermo transport talvek_command talvek_nastran talvek_hypermesh
fuzz:
	cmake -S . -B build-fuzz -G Ninja $(CMAKE_FLAGS) -DCMAKE_CXX_COMPILER=clang++ -DTHARSIL_FUZZ=ON -DTHARSIL_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS)) fuzz_seeds
	fuzz/run.sh build-fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# The frontal benchmark's peers, UMFPACK and CHOLMOD (Debian's
# libsuitesparse-dev): installed when missing where this user installs
# packages, else asked for (bench_frontal then times the frontal solver alone).
SUITESPARSE_HEADER = /usr/include/suitesparse/umfpack.h
suitesparse:
	@if [ ! -f $(SUITESPARSE_HEADER) ]; then \
	  if [ "$$(id -u)" = 0 ] && command -v apt-get >/dev/null; then \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libsuitesparse-dev; \
	  else \
	    echo "bench_frontal compares the frontal solver with UMFPACK and CHOLMOD: install"; \
	    echo "libsuitesparse-dev (sudo apt-get install libsuitesparse-dev) and run make bench again."; \
	  fi; \
	fi

bench: suitesparse
	cmake -S . -B build-bench -G Ninja -DTHARSIL_BENCH=ON -DTHARSIL_TESTS=OFF
	cmake --build build-bench -j $(JOBS)
	for b in build-bench/bench/bench_*; do $$b; done

# The wedge, the conical cross-section and the particles beside the peer
# solvers of bench/peers (when they are installed).
bench-peers:
	cmake -S . -B build-bench -G Ninja -DTHARSIL_BENCH=ON -DTHARSIL_TESTS=OFF
	cmake --build build-bench -j $(JOBS) --target bench_pgas bench_conical bench_lagrangian bench_explicit_incompressible
	bench/peers/side_by_side.sh build-bench/bench/bench_pgas build-bench/bench/bench_conical
	build-bench/bench/bench_lagrangian --benchmark_filter='BM_(LagStep|Particles)'
	bench/peers/parcels.sh
	build-bench/bench/bench_explicit_incompressible --benchmark_filter='BM_WholeStep/(art|fra)/(64|128)$$'
	END=1 bench/peers/icofoam.sh 64 128

clean:
	rm -rf $(BUILD) build-asan build-fuzz build-bench
