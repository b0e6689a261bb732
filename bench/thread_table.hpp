// What the step benchmarks share: the thread count of a run (range(1): 0
// every core, otherwise that many threads) and the table printed after the
// runs, the microseconds per node and step at one thread and at every core
// (wall clock) with the speed-up, and at one thread by the CPU time, one
// row per case and size (the benchmark's first argument).  A benchmark
// without the "nodes" and "per_node_step" counters has no row; a program
// may count other items (bench/frontal.cpp: unknowns) in a table of its own.
#pragma once
#include <benchmark/benchmark.h>
#ifdef _OPENMP
#include <omp.h>
#endif

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench_threads {

// Every core of the machine (as OpenMP counts them), or 1 without OpenMP.
inline int all_cores() {
#ifdef _OPENMP
  return omp_get_num_procs();
#else
  return 1;
#endif
}

inline void use_threads(int n) {
#ifdef _OPENMP
  omp_set_num_threads(n);
#else
  (void)n;
#endif
}

// Time of one step of Run(range(0)), and of one node in one step (the
// counter `per_node`), by the wall clock (the threads' time is not the
// calling thread's); range(1) 0 runs on every core, otherwise on that many
// threads.
template <class Run>
void time_steps(benchmark::State& state, const char* per_node = "per_node_step") {
  const std::filesystem::path home = std::filesystem::current_path();
  const int threads = state.range(1) == 0 ? all_cores() : static_cast<int>(state.range(1));
  use_threads(threads);
  {
    Run run(static_cast<int>(state.range(0)));
    for (auto _ : state) run.step();
    state.counters["nodes"] = run.nodes();
    state.counters["threads"] = threads;
    state.counters[per_node] = benchmark::Counter(
        run.nodes(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  }
  use_threads(all_cores());
  std::filesystem::current_path(home);
}

// The parts of a benchmark's name BM_<case>/<size>[/<threads>]/...; false
// when the second part is not a size.
struct RunName {
  std::string kind, threads;
  int size = 0;
};
inline bool run_name(const std::string& name, RunName& n) {
  const auto a = name.find('/');
  if (name.rfind("BM_", 0) != 0 || a == std::string::npos) return false;
  const auto b = name.find('/', a + 1), c = b == std::string::npos ? b : name.find('/', b + 1);
  const std::string size = name.substr(a + 1, b == std::string::npos ? b : b - a - 1);
  if (size.empty() || size.size() > 9 || size.find_first_not_of("0123456789") != std::string::npos)
    return false;
  n.kind = name.substr(3, a - 3);
  n.size = std::stoi(size);
  n.threads = b == std::string::npos ? std::string() : name.substr(b + 1, c - b - 1);
  return true;
}

// The figures of one case and size in microseconds per item (node and step,
// or unknown): at one thread by the wall clock and the CPU time, and on
// every core by the wall clock.
struct ThreadRow {
  double items = 0, one = 0, all = 0, one_cpu = 0;
  int threads = 0;
};

// The console report, and the table of both thread counts per case.  The
// rows come from the runs of BM_<case>/<size>/<threads> (threads 1, or 0
// for every core) that have the counters `items` (how many) and `per_item`
// (seconds per item); a table of other columns overrides take and print.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  explicit TableReporter(std::string items = "nodes", std::string per_item = "per_node_step")
      : items_(std::move(items)), per_item_(std::move(per_item)) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) take(r);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    print();
  }

 protected:
  using Key = std::pair<std::string, int>;  // the case and the size

  // The run into its row; false when it makes none.
  virtual bool take(const Run& r) {
    RunName n;
    if (!run_name(r.benchmark_name(), n) || n.threads.empty()) return false;
    if (!r.counters.count(items_) || !r.counters.count(per_item_)) return false;
    const bool one = n.threads == "1";
    ThreadRow& row = rows_[{n.kind, n.size}];
    row.items = r.counters.at(items_);
    (one ? row.one : row.all) = 1e6 * r.counters.at(per_item_);
    if (!one) row.threads = static_cast<int>(r.counters.at("threads"));
    // on one thread the CPU time is the run's (on a busy machine the
    // wall clock also counts the time the thread waits for a core)
    if (one && r.iterations > 0 && row.items > 0)
      row.one_cpu = 1e6 * r.cpu_accumulated_time / (double(r.iterations) * row.items);
    return true;
  }
  virtual void print() const {
    std::printf("\n%-20s %7s %9s %12s %12s %8s %8s %12s\n", "us per node and step", "size", "nodes",
                "1 thread", "all cores", "threads", "speed-up", "1 thread CPU");
    for (const auto& [key, row] : rows_)
      std::printf("%-20s %7d %9.0f %12.3f %12.3f %8d %7.2fx %12.3f\n", key.first.c_str(),
                  key.second, row.items, row.one, row.all, row.threads,
                  row.all > 0 ? row.one / row.all : 0.0, row.one_cpu);
  }
  const std::map<Key, ThreadRow>& rows() const { return rows_; }

 private:
  std::string items_, per_item_;
  std::map<Key, ThreadRow> rows_;
};

// Runs the benchmarks with the table.
template <class Table = TableReporter>
int run_with_table(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Table table;
  benchmark::RunSpecifiedBenchmarks(&table);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench_threads
