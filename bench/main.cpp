// engine_bench: the micro-benchmarks of the storage layers (Google
// Benchmark), or with --compare the side-by-side run against SQLite
// (compare_driver.cpp).
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/compare.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--compare") == 0) return bench::CompareMain(argc - 1, argv + 1);
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return bench::ChildMain(argc - 1, argv + 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
