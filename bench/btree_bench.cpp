// B-tree index files: adds in key order and in random order, lookups and
// deletes, 100 000 keys of 10 bytes (order 55) with the index file kept open
// by the caller, as a table whose physical files are open keeps it.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <vn/vnrdbms.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/core/error_text.h"
#include "engine/core/file_layer.h"
#include "engine/core/session.h"
#include "engine/query/transaction_record.h"
#include "engine/storage/btree.h"

namespace {

using namespace vn::engine;

// The static is filled on the first call, so all benchmarks here share one session and DB_INIT
// runs once. A missing session aborts, since nothing below can work without it.
SessionRecord& BenchSession() {
    static SessionRecord* session = [] {
        SessionRecord* s = FindSession(DB_INIT("BTBENCH", 0));
        if (!s) std::abort();
        s->errorHandlingEnabled = false;
        return s;
    }();
    return *session;
}

// A temporary folder for the index files, removed at exit.
struct BenchFolder {
    std::string path;
    BenchFolder() {
        // mkdtemp writes the real name over the six X characters in place, so path has to be
        // writable and holds the final folder name afterwards.
        path = (std::filesystem::temp_directory_path() / "vn_btree_bench_XXXXXX").string();
        if (!mkdtemp(path.data())) std::abort();
    }
    ~BenchFolder() {
        // The error-code overload reports a failed removal without throwing, since an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const std::string& Folder() {
    static BenchFolder folder;
    return folder.path;
}

// One letter and nine zero-padded digits fill the 10-byte key column and make text order equal
// number order: 8 becomes K000000008 and sorts before K000000015. This holds up to 999 999 999; a
// larger number would need an eleventh byte.
std::string KeyOf(uint32_t n) {
    char text[16];
    std::snprintf(text, sizeof text, "K%09u", n);
    return text;
}

// The step of 7 gives distinct keys with gaps between them: 1, 8, 15 and so on, up to 699 994 for
// 100 000 keys. The fixed seed gives the same shuffle on each run.
std::vector<uint32_t> Numbers(std::size_t count, bool shuffled) {
    std::vector<uint32_t> numbers(count);
    for (std::size_t i = 0; i < count; ++i) numbers[i] = static_cast<uint32_t>(i * 7 + 1);
    if (shuffled) std::shuffle(numbers.begin(), numbers.end(), std::mt19937(42));
    return numbers;
}

// A new index of one 10-byte column, its file open.
struct Index {
    Btree tree;
    FileRecordPtr file;

    explicit Index(const std::string& name) {
        SessionRecord& s = BenchSession();
        // The width has to agree with the length of the text KeyOf makes.
        tree.keyColumns = {{"T.K", 10}};
        const std::string path = Folder() + "/" + name;
        if (!CreateBtreeFile(s, path, tree, 1, 3)) std::abort();
        file = MakeFileRecord(s, path);
        if (!file->Open()) std::abort();
    }
    // A failed add aborts, so no time is reported for work that was not done.
    void Add(uint32_t n) {
        const uint32_t refs[1] = {n};
        if (!AddKey(BenchSession(), *file, tree, KeyOf(n), refs)) std::abort();
    }
};

void Adds(benchmark::State& state, bool shuffled) {
    const std::vector<uint32_t> numbers = Numbers(state.range(0), shuffled);
    for (auto _ : state) {
        // Made inside the timed loop, so each iteration fills a new tree, and creating, opening
        // and releasing the file count toward the time.
        Index index("ADD.001");
        for (uint32_t n : numbers) index.Add(n);
        benchmark::DoNotOptimize(index.tree.header.keyCount);
    }
    state.SetItemsProcessed(state.iterations() * numbers.size());
}

void BM_BtreeAddInKeyOrder(benchmark::State& state) { Adds(state, false); }
void BM_BtreeAddInRandomOrder(benchmark::State& state) { Adds(state, true); }

void BM_BtreeLookup(benchmark::State& state) {
    const std::vector<uint32_t> numbers = Numbers(state.range(0), true);
    Index index("LOOKUP.001");
    // The load comes before the loop and is not timed. The library may call this function several
    // times while it settles the iteration count, and each call loads again.
    for (uint32_t n : numbers) index.Add(n);
    std::size_t next = 0;
    std::size_t levels = 0;
    FindResult result;
    for (auto _ : state) {
        // The remainder starts the list over when there are more iterations than keys.
        const uint32_t n = numbers[next++ % numbers.size()];
        if (!FindKey(BenchSession(), *index.file, index.tree, "=", KeyOf(n), result) || !result.found)
            std::abort();
        levels = std::max(levels, index.tree.pageStack.Size());
    }
    state.SetItemsProcessed(state.iterations());
    // Page reads per lookup: one per level.
    state.counters["page_reads"] = static_cast<double>(levels);
}

void BM_BtreeStepForward(benchmark::State& state) {
    const std::vector<uint32_t> numbers = Numbers(state.range(0), true);
    Index index("STEP.001");
    for (uint32_t n : numbers) index.Add(n);
    FindResult result;
    std::string key;
    for (auto _ : state) {
        if (!FindKey(BenchSession(), *index.file, index.tree, ">", key, result)) std::abort();
        // Each find starts from the key the last one gave. When no key follows, the search key is
        // cleared, and the next iteration starts from the front as the first one did.
        key = result.found ? result.key : std::string();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_BtreeDelete(benchmark::State& state) {
    const std::vector<uint32_t> numbers = Numbers(state.range(0), true);
    std::vector<uint32_t> order = numbers;
    // A second shuffle with another seed, so that keys are not deleted in the order they were
    // added.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (auto _ : state) {
        // Only the deletes are meant to be measured, so the tree is rebuilt with the clock
        // stopped.
        state.PauseTiming();
        Index index("DELETE.001");
        for (uint32_t n : numbers) index.Add(n);
        state.ResumeTiming();
        for (uint32_t n : order)
            if (!DeleteKey(BenchSession(), *index.file, index.tree, KeyOf(n))) std::abort();
    }
    state.SetItemsProcessed(state.iterations() * order.size());
}

// Adds inside a transaction: every page read and written goes through the
// session's pending-write log, as a bulk load of rows does.
void BM_BtreeAddInTransaction(benchmark::State& state) {
    const std::vector<uint32_t> numbers = Numbers(state.range(0), true);
    SessionRecord& s = BenchSession();
    for (auto _ : state) {
        Index index("TXADD.001");
        // The index file is created and opened before the transaction begins, so only the adds
        // belong to it.
        BeginTransaction(s);
        for (uint32_t n : numbers) index.Add(n);
        benchmark::DoNotOptimize(index.tree.header.keyCount);
        state.PauseTiming();
        // Discarding ends the transaction before the next iteration begins its own, and while the
        // index file is still open. It is not timed.
        DiscardTransaction(s);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * numbers.size());
}

// Lookups of keys inside a transaction that added them all.
void BM_BtreeLookupInTransaction(benchmark::State& state) {
    const std::vector<uint32_t> numbers = Numbers(state.range(0), true);
    SessionRecord& s = BenchSession();
    Index index("TXLOOK.001");
    BeginTransaction(s);
    for (uint32_t n : numbers) index.Add(n);
    std::size_t next = 0;
    FindResult result;
    for (auto _ : state) {
        const uint32_t n = numbers[next++ % numbers.size()];
        if (!FindKey(s, *index.file, index.tree, "=", KeyOf(n), result) || !result.found) std::abort();
    }
    DiscardTransaction(s);
    state.SetItemsProcessed(state.iterations());
}

// Arg arrives as state.range(0). The benchmarks shown in milliseconds handle all the keys in one
// iteration; the others do one find per iteration and keep the default unit.
BENCHMARK(BM_BtreeAddInTransaction)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BtreeLookupInTransaction)->Arg(100000);
BENCHMARK(BM_BtreeAddInKeyOrder)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BtreeAddInRandomOrder)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BtreeLookup)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_BtreeStepForward)->Arg(100000);
BENCHMARK(BM_BtreeDelete)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
