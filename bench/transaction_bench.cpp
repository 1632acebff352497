// Transactions and table rows: a bulk load of 100 000 rows inside one
// transaction and its journalled commit, reads inside a transaction that
// holds many pending writes against plain reads, the cost of a one-row
// commit, and a sequential scan of a table's rows with the data file kept
// open against one reopened per row.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <vn/vnrdbms.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "engine/core/column_def.h"
#include "engine/core/file_layer.h"
#include "engine/core/handle_checks.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"
#include "engine/core/table_file.h"
#include "engine/core/table_object.h"
#include "engine/query/transaction_record.h"

namespace {

using namespace vn::engine;

constexpr int kRowSize = 30;

struct Setting {
    std::string folder;
    UserHandle user = 0;
    SessionRecord* session = nullptr;

    Setting() {
        folder = (std::filesystem::temp_directory_path() / "vn_tx_bench_XXXXXX").string();
        if (!mkdtemp(folder.data())) std::abort();
        user = DB_INIT("TXBENCH", 0);
        session = FindSession(user);
        if (!session) std::abort();
        session->errorHandlingEnabled = false;
    }
    ~Setting() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Setting& S() {
    static Setting setting;
    return setting;
}

std::string PathOf(const std::string& name) { return S().folder + "/" + name; }

void MakeFile(const std::string& path, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string bytes(size, ' ');
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string RowText(int i) {
    char row[64];
    std::snprintf(row, sizeof row, " %-29d", i);
    return std::string(row, kRowSize);
}

void BM_BulkLoadInOneTransaction(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    SessionRecord& s = *S().session;
    const std::string path = PathOf("BULK.DAT");
    for (auto _ : state) {
        state.PauseTiming();
        MakeFile(path, 100);
        state.ResumeTiming();
        BeginTransaction(s);
        FileRecordPtr file = MakeFileRecord(s, path);
        file->Open();
        for (int i = 0; i < rows; ++i) {
            std::string row = RowText(i);
            file->WriteAt(s, file->Size(s), row.data(), kRowSize);
        }
        ReleaseFileRecord(s, file);
        if (!CommitTransaction(s)) state.SkipWithError("commit failed");
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_BulkLoadInOneTransaction)->Arg(100000)->Unit(benchmark::kMillisecond);

// Random row reads: 0 outside any transaction; inside a transaction that
// holds every even row (10 000 extents), 1 reading only odd rows (no pending
// write is met: this must cost next to what 0 costs), 2 reading only even
// rows (each one overlaid).
void BM_ReadRow(benchmark::State& state) {
    SessionRecord& s = *S().session;
    const std::string path = PathOf("READ.DAT");
    const int rows = 20000;
    MakeFile(path, static_cast<std::size_t>(rows) * kRowSize);
    const int64_t mode = state.range(0);
    const bool inTransaction = mode != 0;
    if (inTransaction) {
        BeginTransaction(s);
        FileRecordPtr writer = MakeFileRecord(s, path);
        for (int i = 0; i < rows; i += 2) {  // every other row pending: 10 000 extents
            std::string row = RowText(i);
            writer->WriteAt(s, int64_t{i} * kRowSize, row.data(), kRowSize);
        }
        ReleaseFileRecord(s, writer);
    }
    FileRecordPtr file = MakeFileRecord(s, path);
    file->Open();
    std::mt19937 random(1);
    char buffer[kRowSize];
    for (auto _ : state) {
        int row = static_cast<int>(random() % rows);
        if (mode == 1) row |= 1;
        if (mode == 2) row &= ~1;
        file->ReadAt(s, int64_t{row} * kRowSize, buffer, kRowSize);
        benchmark::DoNotOptimize(buffer);
    }
    file->Close();
    if (inTransaction) DiscardTransaction(s);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadRow)->Arg(0)->Arg(1)->Arg(2);

// One row written and committed: journal written and flushed, row applied
// and flushed, journal erased.
void BM_OneRowCommit(benchmark::State& state) {
    SessionRecord& s = *S().session;
    const std::string path = PathOf("ONE.DAT");
    MakeFile(path, 1000);
    FileRecordPtr file = MakeFileRecord(s, path);
    int i = 0;
    for (auto _ : state) {
        BeginTransaction(s);
        file->Open();
        std::string row = RowText(i++);
        file->WriteAt(s, 100, row.data(), kRowSize);
        file->Close();
        if (!CommitTransaction(s)) state.SkipWithError("commit failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OneRowCommit)->Unit(benchmark::kMicrosecond);

// A table of 20 000 rows read from the first to the last, with sequential
// access (the data file stays open) or without (opened and closed per row,
// with a DOS path spelt in another case than the file, as catalogs are).
void BM_ScanRows(benchmark::State& state) {
    SessionRecord& s = *S().session;
    static TableDefHandle handle = [] {
        auto made = NewTableDef();
        TableDef& t = *made.object;
        t.name = "Scan";
        t.fileName = "SCAN.DAT";
        t.tablePath = S().folder + "\\";
        auto column = std::make_unique<ColumnDef>(made.handle, ColumnType::Character, "Text", 1);
        column->width = kRowSize - 1;
        t.definitionOrder.push_back(column.get());
        t.columns.push_back(std::move(column));
        if (!CreateEmptyTableFile(*S().session, t, PathOf("scan.dat"))) std::abort();
        return made.handle;
    }();
    const int rows = 20000;
    auto object = BaseTableObject::Attach(s, handle);
    static bool loaded = false;
    if (!loaded) {
        object->SetSequentialAccess(true);
        for (int i = 0; i < rows; ++i) {
            std::string row = RowText(i);
            std::copy(row.begin(), row.end(), object->Buffer().begin());
            object->AppendRow(s);
        }
        object->SetSequentialAccess(false);
        loaded = true;
    }
    const bool sequential = state.range(0) != 0;
    for (auto _ : state) {
        object->SetSequentialAccess(sequential);
        RowRead read;
        for (RowRef n = 1; n <= rows; ++n) object->ReadRow(s, n, read);
        object->SetSequentialAccess(false);
    }
    object->Release(s);
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_ScanRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
