// The session exports: DB_INIT, DB_EXIT, error handling, warnings and the
// session settings.
#include <vn/vnrdbms.h>
#include <win/dos.h>
#include <win/kernel.h>
#include <win/platform.h>
#include <win/user.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/handle_object.h"
#include "engine/core/catalog.h"
#include "engine/core/engine_state.h"
#include "engine/core/error_text.h"
#include "engine/core/export_frame.h"
#include "engine/core/names.h"
#include "engine/core/notify_window.h"
#include "engine/core/open_table.h"
#include "engine/core/session.h"
#include "engine/core/transaction.h"

namespace vn::engine {

namespace {

constexpr uint16_t kCatalogListStep = 10;
constexpr uint16_t kOpenTableListStep = 20;
// SetWorkDirectory creates and erases a file of this name to find out whether a directory can be
// written to.
constexpr const char* kProbeFileName = "@@@VN@@@.001";

// DB_INIT reports straight to the user: there is no session yet.
void InitBox(const std::string& text) {
    MessageBox(0, text.c_str(), "RDBMS", MB_TASKMODAL | MB_ICONHAND);
}

// 1 to 8 characters of "0".."9", "@".."Z", "_", "a".."z".
bool IsValidUserId(const char* id) {
    // The null test here lets StartSession pass the caller's pointer on unchecked.
    if (!id) return false;
    std::size_t length = 0;
    for (const char* p = id; *p; ++p) {
        // The scan stops at the first character past the limit, so an overlong text is not read to
        // its end.
        if (++length > kUserIdMax) return false;
        unsigned char c = static_cast<unsigned char>(*p);
        bool ok = (c >= '0' && c <= '9') || (c >= '@' && c <= 'Z') || c == '_' ||
                  (c >= 'a' && c <= 'z');
        if (!ok) return false;
    }
    return length > 0;
}

// Handle lists are numbered from 1. An entry whose session record cannot be found is skipped, not
// treated as a match.
bool UserHasSession(std::string_view id) {
    const HandleList& sessions = Engine().sessions;
    for (uint16_t i = 1; i <= sessions.Count(); ++i) {
        SessionRecord* other = FindSession(sessions.Get(i));
        if (other && SameName(other->userId, id)) return true;
    }
    return false;
}

// Tells EndSession whether a catalog is shared. The session being ended has to be left out,
// because its own list still holds the catalog while its catalogs are being closed.
bool ListedByAnotherSession(CatalogHandle catalog, UserHandle self) {
    const HandleList& sessions = Engine().sessions;
    for (uint16_t i = 1; i <= sessions.Count(); ++i) {
        UserHandle user = sessions.Get(i);
        if (user == self) continue;
        SessionRecord* other = FindSession(user);
        if (other && other->loadedCatalogs.Find(catalog) != 0) return true;
    }
    return false;
}

// Each refusal shows its own box and returns 0. The record is allocated before the user ID is
// validated, so every refusal from that point on must also free the new handle.
UserHandle StartSession(const char* userId, int16_t sessionCode) {
    EngineState& engine = Engine();
    if (!engine.loaded) {
        InitBox("Out of Memory.");
        return 0;
    }
    if (sessionCode == 1 || sessionCode == 2) {
        InitBox("Session Code not supported by this version of the database.");
        return 0;
    }
    if (sessionCode != 0) {
        InitBox("Invalid Session Code.");
        return 0;
    }
    // A null ID skips this test and is refused further down by IsValidUserId, before it is stored
    // in the session.
    if (userId && UserHasSession(userId)) {
        InitBox("User \"" + std::string(userId) + "\" already has a session.");
        return 0;
    }
    auto created = NewHandleObject<SessionRecord>();
    if (!created.object) {
        InitBox("Out of Memory.");
        return 0;
    }
    if (!IsValidUserId(userId)) {
        FreeHandleObject(created.handle);
        InitBox(
            "Attempt to add a User with an invalid User ID - ID must be no more than 8 "
            "alphanumeric characters.");
        return 0;
    }
    SessionRecord& session = *created.object;
    if (!session.loadedCatalogs.Init(kCatalogListStep) ||
        !session.catalogsBeingDefined.Init(kCatalogListStep) ||
        !session.openTables.Init(kOpenTableListStep)) {
        FreeHandleObject(created.handle);
        InitBox("Out of memory.");
        return 0;
    }
    session.ownHandle = created.handle;
    session.userId = userId;
    session.sessionCode = sessionCode;
    // Two fields are kept because DB_SETNOTIFYWINDOW may replace notifyWindow with a window of the
    // caller's. Only ownNotifyWindow is destroyed by the engine.
    session.ownNotifyWindow = CreateNotifyWindow();
    session.notifyWindow = session.ownNotifyWindow;
    // The session joins the engine's list last, once its fields are filled in, so the searches
    // over that list do not meet a half-built record. If the append fails, the window has to be
    // destroyed here, since EndSession will not run for this handle.
    if (!engine.sessions.Append(created.handle)) {
        if (session.ownNotifyWindow) DestroyWindow(session.ownNotifyWindow);
        FreeHandleObject(created.handle);
        InitBox("Out of memory.");
        return 0;
    }
    return created.handle;
}

// Closes every nonzero handle of a list and then frees the list's array. The array goes only after
// the last close, so code run by a close can still search the list.
template <class Close>
void CloseEach(HandleList& list, Close close) {
    // A copy: closing may take entries out of the list.
    std::vector<uint16_t> handles;
    for (uint16_t i = 1; i <= list.Count(); ++i) handles.push_back(list.Get(i));
    for (uint16_t h : handles)
        if (h) close(h);
    list.FreeArray();
}

// The session record must outlive every step, since the closes and the rollback work on it; a
// handle with no session is ignored. Cursors are closed before the transaction is rolled back.
void EndSession(UserHandle user) {
    SessionRecord* session = FindSession(user);
    if (!session) return;
    // 1. Catalogs that no other session lists go with this one.
    CloseEach(session->loadedCatalogs, [user](CatalogHandle catalog) {
        // With two sessions listing the same catalog, the first to end leaves it loaded and the
        // second closes it.
        if (!ListedByAnotherSession(catalog, user)) CloseAndFreeCatalog(catalog);
    });
    // 2. The error text, definitions never written and open cursors.
    ClearErrors(*session);
    CloseEach(session->catalogsBeingDefined, FreeCatalogBeingDefined);
    CloseEach(session->openTables, CloseOpenTable);
    // 3. An open transaction is rolled back.
    if (session->transactionInProgress || session->transactionRecord)
        RollbackTransaction(*session);
    // 4. The callback instance and the notify window.
    if (session->warningCallback) FreeProcInstance(session->warningCallback);
    session->warningCallback = 0;
    // The fields are cleared before DestroyWindow, which sends messages while it runs, so code
    // reached from there finds no window in the session.
    HWND window = session->ownNotifyWindow;
    session->ownNotifyWindow = 0;
    session->notifyWindow = 0;
    if (window) DestroyWindow(window);
    // 5. Out of the session list, and gone.
    EngineState& engine = Engine();
    // The list entry is removed before the record is freed, so the list does not keep a handle to
    // a freed session.
    engine.sessions.Delete(engine.sessions.Find(user));
    FreeHandleObject(user);
}

// The directory is stored before it is probed, so a false return still leaves the new value in the
// session.
bool SetWorkDirectory(SessionRecord& session, const char* directory) {
    std::string given = directory ? directory : "";
    std::string stored = given;
    // "C:\DATA" is stored as "C:\DATA\", while a null or empty text becomes "\", the root of the
    // current drive.
    if (stored.empty() || stored.back() != '\\') stored += '\\';
    session.workDirectory = stored;

    // DOS paths are in the OEM character set.
    std::string probe = stored + kProbeFileName;
    bool created = false;
    // The Windows call takes a 16-bit length, so a longer path is not converted or probed and
    // counts as invalid. The conversion is byte for byte, which lets it run in place.
    if (probe.size() < UINT16_MAX) {
        AnsiToOemBuff(probe.c_str(), probe.data(), static_cast<UINT>(probe.size()));
        DOSFILE file = 0;
        created = DosCreate(probe.c_str(), &file) == DOSERR_NONE;
        if (created) {
            DosClose(file);
            DosErase(probe.c_str());
        }
    }
    if (!created) AppendError(session, "Directory \"" + given + "\" is invalid.");
    return created;
}

}  // namespace

}  // namespace vn::engine

using namespace vn::engine;

extern "C" {

// No exception may leave an exported C function. RunExport is not used because it works on an
// existing session.
UserHandle DB_INIT(const char* userId, int16_t sessionCode) {
    try {
        return StartSession(userId, sessionCode);
    } catch (...) {
        return 0;
    }
}

void DB_EXIT(UserHandle user) {
    try {
        EndSession(user);
    } catch (...) {
    }
}

void DB_ENABLEERRORHANDLING(UserHandle user, int16_t enable) {
    RunExport(user, "DB_EnableErrorHandling", [&](ExportCall& call) {
        call.session().errorHandlingEnabled = enable != 0;
        return true;
    });
}

void DB_WARNING(UserHandle user) {
    RunExport(user, "DB_Warning", [&](ExportCall& call) {
        ShowErrors(call.user());
        return true;
    });
}

void DB_CLEARWARNINGS(UserHandle user) {
    RunExport(user, "DB_ClearWarnings", [&](ExportCall& call) {
        ClearErrors(call.session());
        return true;
    });
}

void DB_ADDWARNING(UserHandle user, const char* text) {
    RunExport(user, "DB_AddWarning", [&](ExportCall& call) {
        if (text) AppendError(call.session(), text);
        return true;
    });
}

// The new instance is made before the old one is freed, so running out of memory leaves the
// previous callback in force. A null callback removes the current one.
int16_t DB_SETWARNINGPROC(UserHandle user, DB_WARNINGPROC callback) {
    return RunExport(user, "DB_SetWarningProc", [&](ExportCall& call) {
        SessionRecord& session = call.session();
        FARPROC instance = 0;
        if (callback) {
            instance = MakeProcInstance(ProcId(callback), EngineInstance());
            if (!instance) {
                AppendError(session, kOutOfMemory);
                return false;
            }
        }
        if (session.warningCallback) FreeProcInstance(session.warningCallback);
        session.warningCallback = instance;
        return true;
    });
}

// Passing 0 leaves the session without a notify window; it does not bring back the engine's own,
// which stays alive until EndSession.
int16_t DB_SETNOTIFYWINDOW(UserHandle user, HWND window) {
    return RunExport(user, "DB_SetNotifyWindow", [&](ExportCall& call) {
        call.session().notifyWindow = window;
        return true;
    });
}

int16_t DB_SETWORKDIRECTORY(UserHandle user, const char* directory) {
    return RunExport(user, "DB_SetWorkDirectory", [&](ExportCall& call) {
        return SetWorkDirectory(call.session(), directory);
    });
}

}  // extern "C"
