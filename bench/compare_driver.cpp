// The side-by-side run: fixtures, child processes, medians and the table.
//
//   engine_bench --compare [--work DIR] [--reps N] [--cases a,b,...]
//                          [--fresh] [--table FILE]
//
// The fixtures are built once per working folder (again with --fresh). Each
// repetition runs every case on every side, each run in a child process of
// its own; the order of the sides alternates from one repetition to the
// next. The table gives per case the median time of each side, the ratio
// ours / SQLite and the peak resident size of each side's runs.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/compare.h"

namespace bench {

namespace {

// Raised when the data or the fixtures change shape, so old ones are rebuilt.
constexpr const char* kFixtureStamp = "fixtures 3";
// Armed by alarm in ChildMain, so it covers the untimed preparation too. SIGALRM ends the child,
// and RunChild reports that as "timed out".
constexpr unsigned kChildTimeoutSeconds = 900;

// What a child sends back through the result file. The default status is n/a, so a run that ends
// early is not taken for a good one.
struct RunResult {
    Status status = Status::NotAvailable;
    double seconds = 0;
    long startKb = 0;
    long peakKb = 0;
    std::string note;
};

const char* StatusName(Status s) {
    switch (s) {
        case Status::Ok: return "ok";
        case Status::Wrong: return "wrong";
        case Status::NotAvailable: break;
    }
    return "n/a";
}

// The reverse of StatusName. Any text it does not know counts as n/a.
Status StatusOf(const std::string& name) {
    if (name == "ok") return Status::Ok;
    if (name == "wrong") return Status::Wrong;
    return Status::NotAvailable;
}

// One name, a tab and a value per line, read back by ReadResult. The note has to be free of line
// breaks, which ChildMain sees to.
bool WriteResult(const std::string& path, const RunResult& r) {
    std::ofstream out(path, std::ios::trunc);
    out << "status\t" << StatusName(r.status) << "\n"
        << "seconds\t" << r.seconds << "\n"
        << "start_kb\t" << r.startKb << "\n"
        << "peak_kb\t" << r.peakKb << "\n"
        << "note\t" << r.note << "\n";
    return static_cast<bool>(out);
}

// Unknown names and lines without a tab are skipped, and a missing name leaves its field as it
// was. False means that the file could not be opened or had no usable line.
bool ReadResult(const std::string& path, RunResult& r) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    bool any = false;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const std::string key = line.substr(0, tab), value = line.substr(tab + 1);
        any = true;
        if (key == "status") r.status = StatusOf(value);
        else if (key == "seconds") r.seconds = std::atof(value.c_str());
        else if (key == "start_kb") r.startKb = std::atol(value.c_str());
        else if (key == "peak_kb") r.peakKb = std::atol(value.c_str());
        else if (key == "note") r.note = value;
    }
    return any;
}

// Gives null for an unknown name. The pointer stays good because the list behind Cases() lives
// until exit.
const Case* FindCase(const std::string& name) {
    for (const Case& c : Cases())
        if (c.name == name) return &c;
    return nullptr;
}

// readlink adds no terminating zero, so one byte of the buffer is kept for it. If the link cannot
// be read, the plain program name is used.
std::string SelfPath() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "engine_bench";
    path[n] = '\0';
    return path;
}

// Runs one side of one case in a child process.
RunResult RunChild(const Folders& folders, const Case& c, std::size_t side) {
    const std::string resultPath = (folders.work / "result.txt").string();
    // Removed first, so that a child that dies without writing cannot leave the last run's figures
    // to be read as its own. All runs share this one file, so children have to run one at a time.
    std::remove(resultPath.c_str());
    const std::string self = SelfPath();
    // These strings are made before the fork, so the child only has to pass on their pointers.
    const std::string sideText = std::to_string(side);
    const std::string work = folders.work.string();
    // Puts the parent's buffered output ahead of anything the child prints.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // "--child" takes the place of the program name in what ChildMain receives, so its five
        // arguments are this word, the case, the side, the folder and the result file.
        const char* argv[] = {self.c_str(), "--child", c.name.c_str(), sideText.c_str(), work.c_str(),
                              resultPath.c_str(), nullptr};
        execv(self.c_str(), const_cast<char* const*>(argv));
        // Reached only when execv failed. _exit skips the exit handlers and buffers copied from
        // the parent, and 127 then shows up in the note about a missing result.
        _exit(127);
    }
    RunResult r;
    if (child < 0) {
        r.note = "cannot start a child process";
        return r;
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal is reported without looking at its result file, even if it had
    // written one.
    if (WIFSIGNALED(status)) {
        r.note = WTERMSIG(status) == SIGALRM ? "timed out" : std::string("crashed: ") + strsignal(WTERMSIG(status));
        return r;
    }
    if (!ReadResult(resultPath, r)) {
        r.status = Status::NotAvailable;
        r.note = "the run left no result (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
    }
    return r;
}

// Takes a copy because it sorts. An even count gives the mean of the middle two: 4, 1, 3, 2 gives
// 2.5. No values give 0.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string Seconds(double s) {
    char text[32];
    if (s >= 10) std::snprintf(text, sizeof text, "%.1f s", s);
    else if (s >= 1) std::snprintf(text, sizeof text, "%.2f s", s);
    else if (s >= 0.01) std::snprintf(text, sizeof text, "%.0f ms", s * 1e3);
    else std::snprintf(text, sizeof text, "%.2f ms", s * 1e3);
    return text;
}

std::string Megabytes(long kb) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", kb / 1024.0);
    return text;
}

// The results of one side of one case over the repetitions.
struct SideResults {
    std::vector<RunResult> runs;

    bool AllOk() const {
        // The empty check is needed because all_of is true for an empty list.
        return !runs.empty() &&
               std::all_of(runs.begin(), runs.end(), [](const RunResult& r) { return r.status == Status::Ok; });
    }
    // Takes in the runs that failed too, so it has a meaning only when all were ok; TimeCell and
    // Table check that before they use it.
    double MedianSeconds() const {
        std::vector<double> s;
        for (const RunResult& r : runs) s.push_back(r.seconds);
        return Median(s);
    }
    // The largest peak and the largest growth over the start of the work.
    long PeakKb() const {
        long peak = 0;
        for (const RunResult& r : runs) peak = std::max(peak, r.peakKb);
        return peak;
    }
    // Growth is taken within each run and then the largest is kept. With runs from 100 to 130 and
    // from 120 to 140, the peak is 140 and the growth 30.
    long GrowthKb() const {
        long growth = 0;
        for (const RunResult& r : runs) growth = std::max(growth, r.peakKb - r.startKb);
        return growth;
    }
    // The first run that was not ok, else the note of the last run.
    const RunResult* Telling() const {
        for (const RunResult& r : runs)
            if (r.status != Status::Ok) return &r;
        return runs.empty() ? nullptr : &runs.back();
    }
    // One failed run is enough to replace the median with "n/a" or "wrong"; if there are several,
    // the first decides.
    std::string TimeCell() const {
        const RunResult* t = Telling();
        if (!t) return "-";
        if (t->status == Status::NotAvailable) return "n/a";
        if (t->status == Status::Wrong) return "wrong";
        return Seconds(MedianSeconds());
    }
    std::string MemoryCell() const {
        if (!AllOk()) return "-";
        return Megabytes(PeakKb()) + " (+" + Megabytes(GrowthKb()) + ")";
    }
};

// A vertical bar in a note would end the Markdown cell early.
std::string Escaped(std::string text) {
    std::string out;
    for (char c : text) out += c == '|' ? '/' : c;
    return out;
}

// Gives one row for each side after the first, so a case with three sides gets two rows that
// repeat our figures. results must hold an entry for each case, since at() throws otherwise.
std::string Table(const std::vector<const Case*>& cases,
                  const std::map<std::string, std::vector<SideResults>>& results) {
    std::ostringstream t;
    t << "| Case | ours | SQLite | ours / SQLite | ours peak MB (growth) | SQLite peak MB (growth) | Notes |\n"
      << "|---|---:|---:|---:|---:|---:|---|\n";
    for (const Case* c : cases) {
        const std::vector<SideResults>& sides = results.at(c->name);
        for (std::size_t k = 1; k < c->sides.size(); ++k) {
            std::string title = c->title;
            // With more than two sides the label tells the rows of the case apart.
            if (c->sides.size() > 2) title += " (" + c->sides[k].label + ")";
            std::string ratio = "-";
            // A ratio below 1 means ours was faster: 0.5 s against 1 s gives 0.50. The last test
            // keeps a median of zero from being divided by.
            if (sides[0].AllOk() && sides[k].AllOk() && sides[k].MedianSeconds() > 0) {
                char text[32];
                std::snprintf(text, sizeof text, "%.2f", sides[0].MedianSeconds() / sides[k].MedianSeconds());
                ratio = text;
            }
            std::string notes;
            const RunResult* o = sides[0].Telling();
            const RunResult* s = sides[k].Telling();
            if (o && !o->note.empty()) notes += (o->status == Status::Ok ? "ours: " : "ours " + std::string(StatusName(o->status)) + ": ") + o->note;
            if (s && s->status != Status::Ok) {
                if (!notes.empty()) notes += "; ";
                notes += "SQLite " + std::string(StatusName(s->status)) + ": " + s->note;
            } else if (s && !s->note.empty()) {
                if (!notes.empty()) notes += "; ";
                notes += "SQLite: " + s->note;
            }
            t << "| " << title << " | " << sides[0].TimeCell() << " | " << sides[k].TimeCell() << " | " << ratio
              << " | " << sides[0].MemoryCell() << " | " << sides[k].MemoryCell() << " | " << Escaped(notes)
              << " |\n";
        }
    }
    return t.str();
}

// Without the file the stamp stays empty and does not match, so the fixtures get built.
bool FixturesReady(const Folders& folders) {
    std::ifstream in(folders.work / "f" / "READY");
    std::string stamp;
    std::getline(in, stamp);
    return stamp == kFixtureStamp;
}

bool BuildFixtures(const Folders& folders) {
    std::error_code e;
    // The marker is removed before the work and written again after the last step, so a build that
    // was interrupted or failed is done again next time.
    fs::remove(folders.work / "f" / "READY", e);
    std::string error;
    std::fprintf(stderr, "building the data and the fixtures in %s ...\n", folders.work.c_str());
    // Stops at the first builder that fails, so the message printed is the one that builder left
    // in error.
    if (!BuildData(folders, error) || !BuildSqliteFixture(folders, error) || !BuildOursFixture(folders, error)) {
        std::fprintf(stderr, "cannot build the fixtures: %s\n", error.c_str());
        return false;
    }
    std::ofstream(folders.work / "f" / "READY") << kFixtureStamp << "\n";
    return true;
}

// Empty parts are dropped: "a,,b" gives a and b.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, separator))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

}  // namespace

// Returns 2 for a bad command line, 1 when the fixtures cannot be built and otherwise 0, even if
// some runs were wrong or n/a; those show only in the table and the progress lines.
int CompareMain(int argc, char** argv) {
    Folders folders{"/tmp/vnbench"};
    int reps = 5;
    bool fresh = false;
    std::string tablePath;
    std::vector<const Case*> cases;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Captures i by reference and moves it on, so the loop does not read the value as an
        // option.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        // For --reps, a value that is not a number or is below 1 becomes one repetition.
        if (arg == "--work") folders.work = value();
        else if (arg == "--reps") reps = std::max(1, std::atoi(value().c_str()));
        else if (arg == "--fresh") fresh = true;
        else if (arg == "--table") tablePath = value();
        else if (arg == "--cases") {
            for (const std::string& name : Split(value(), ',')) {
                const Case* c = FindCase(name);
                if (!c) {
                    std::fprintf(stderr, "no case %s\n", name.c_str());
                    return 2;
                }
                cases.push_back(c);
            }
        } else {
            std::fprintf(stderr, "unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    // No --cases means the whole list.
    if (cases.empty())
        for (const Case& c : Cases()) cases.push_back(&c);
    folders.work = fs::absolute(folders.work);
    std::error_code e;
    fs::create_directories(folders.work, e);
    if ((fresh || !FixturesReady(folders)) && !BuildFixtures(folders)) return 1;

    std::map<std::string, std::vector<SideResults>> results;
    // Sized in advance because results are stored by side index, in whatever order the sides run.
    for (const Case* c : cases) results[c->name].resize(c->sides.size());
    // Repetitions form the outer loop, so the runs of one case are spread over the whole session
    // and a slow spell of the machine does not fall on that case alone.
    for (int rep = 0; rep < reps; ++rep) {
        for (const Case* c : cases) {
            std::vector<std::size_t> order(c->sides.size());
            for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
            // With three sides, the order is 0, 1, 2 in one repetition and 2, 1, 0 in the next, so
            // that neither end always runs first.
            if (rep % 2) std::reverse(order.begin(), order.end());
            for (std::size_t side : order) {
                RunResult r = RunChild(folders, *c, side);
                // Progress goes to stderr, which leaves stdout to the table alone.
                std::fprintf(stderr, "rep %d  %-12s %-36s %-5s %10.4f s  peak %6.1f MB  %s\n", rep + 1,
                             c->name.c_str(), c->sides[side].label.c_str(), StatusName(r.status), r.seconds,
                             r.peakKb / 1024.0, r.note.c_str());
                results[c->name][side].runs.push_back(std::move(r));
            }
        }
    }
    // Only the working copy goes; the text files and fixtures stay for the next comparison.
    fs::remove_all(folders.Run(), e);
    const std::string table = Table(cases, results);
    std::fputs(table.c_str(), stdout);
    if (!tablePath.empty()) std::ofstream(tablePath, std::ios::trunc) << table;
    return 0;
}

// Runs in the child process: finds the side, runs it and writes what the meter and the outcome
// say. A wrong or n/a outcome still exits with 0, because the result file carries the status.
int ChildMain(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "--child case side work result\n");
        return 2;
    }
    const Case* c = FindCase(argv[1]);
    // A negative index turns into a very large unsigned number, so the range check below rejects
    // it as well.
    const std::size_t side = static_cast<std::size_t>(std::atoi(argv[2]));
    if (!c || side >= c->sides.size()) return 2;
    alarm(kChildTimeoutSeconds);
    RunContext run;
    run.folders.work = argv[3];
    Outcome outcome = c->sides[side].run(run);
    RunResult r;
    r.status = outcome.status;
    r.note = outcome.note;
    r.seconds = run.meter.Seconds();
    r.startKb = run.meter.StartKb();
    r.peakKb = run.meter.PeakKb();
    // If the peak could not be reset, the figure includes the preparation, and the note says so in
    // the table.
    if (outcome.status == Status::Ok && !run.meter.PeakWasReset()) {
        if (!r.note.empty()) r.note += "; ";
        r.note += "peak is the whole run's";
    }
    // Keeps the note on one line of the tab-separated result file; a line break would cut it off
    // when it is read back.
    for (char& ch : r.note)
        if (ch == '\n' || ch == '\r' || ch == '\t') ch = ' ';
    return WriteResult(argv[4], r) ? 0 : 1;
}

}  // namespace bench
