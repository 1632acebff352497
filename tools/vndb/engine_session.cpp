/*
 * Holds the engine's user handle and at most one loaded catalog, and gathers the engine's
 * messages. Start must succeed before a catalog is opened. Messages reach CollectWarning, which
 * appends them to a text shared by the whole process, and TakeMessages empties that text.
 */
#include "tools/vndb/engine_session.h"

#include "tools/vndb/text_util.h"

namespace vndb {

namespace {

// The shell's user id: one session per process.
constexpr const char* kUserId = "VNDB";
// TakeMessages compares the collected text with this whole sentence and treats a match as no
// messages.
constexpr const char* kNoErrors = "Call to DB_Warning but no errors have occurred.";

// The engine calls back with a plain function; the text goes here until
// TakeMessages collects it.
std::string& Collected() {
    static std::string text;
    return text;
}

void CollectWarning(const char* text) {
    if (!text) return;
    std::string& collected = Collected();
    if (!collected.empty()) collected += '\n';
    collected += text;
}

}  // namespace

EngineSession::~EngineSession() {
    if (user_) DB_EXIT(user_);
}

bool EngineSession::Start() {
    user_ = DB_INIT(kUserId, 0);
    if (!user_) return false;
    DB_ENABLEERRORHANDLING(user_, 0);
    DB_SETWARNINGPROC(user_, CollectWarning);
    return true;
}

std::string EngineSession::TakeMessages() {
    if (!user_) return "";
    DB_WARNING(user_);
    std::string text;
    // The swap with an empty string also clears the shared text, so no message is handed out
    // twice.
    text.swap(Collected());
    if (text == kNoErrors) return "";
    return WithUnixLineEnds(text);
}

bool EngineSession::OpenCatalog(const std::string& name, const std::string& dosPath) {
    CloseCatalog();
    if (!DB_LOADCATALOG(user_, name.c_str(), dosPath.c_str())) return false;
    if (!DB_OPENCATALOG(user_, name.c_str())) {
        DB_UNLOADCATALOG(user_, name.c_str());
        return false;
    }
    // Set only after both calls succeed: a non-empty name is what marks a catalog as open, and
    // CloseCatalog unloads by it.
    catalog_ = name;
    catalogPath_ = dosPath;
    return true;
}

void EngineSession::CloseCatalog() {
    if (catalog_.empty()) return;
    DB_UNLOADCATALOG(user_, catalog_.c_str());
    catalog_.clear();
    catalogPath_.clear();
}

}  // namespace vndb
