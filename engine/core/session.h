// SessionRecord: one user session of the engine, behind a UserHandle.
//
// DB_INIT creates it and DB_EXIT ends it; the engine's session list holds
// every live one. Almost every export takes the UserHandle first and reports
// its failures into the session's error text.
#pragma once

#include <vn/vnrdbms.h>
#include <win/wintypes.h>

#include <cstdint>
#include <string>

#include "common/handle_object.h"
#include "engine/core/handle_list.h"

namespace vn::engine {

struct TransactionRecord;

constexpr std::size_t kUserIdMax = 8;
constexpr std::string_view kInitialDateFormat = "YYYYMMDD";
constexpr int16_t kInitialCenturyPivot = 10;

struct SessionRecord {
    static constexpr uint32_t kHandleKind = HandleKind("USER");

    UserHandle ownHandle = 0;
    std::string userId;  // 1 to 8 characters
    // A procedure instance (MakeProcInstance) of the caller's DB_WARNINGPROC;
    // 0 when errors are shown in a message box.
    FARPROC warningCallback = 0;
    // The collected messages; each after the first is preceded by the
    // separator line (see error_text.h).
    std::string errorText;
    uint16_t messageCount = 0;  // messages started since the text was last cleared
    bool errorHandlingEnabled = true;
    // Owned by the transaction unit (engine/query/transaction_record.h): the
    // flag, the handle of the open transaction's record (0 when none) and the
    // record itself, set and cleared together.
    bool transactionInProgress = false;
    HGLOBAL transactionRecord = 0;
    TransactionRecord* transaction = nullptr;
    HandleList loadedCatalogs;        // CatalogRecord handles loaded by this session
    HandleList catalogsBeingDefined;  // made by DB_CREATECATALOG, not yet written
    HandleList openTables;            // OpenTable handles
    std::string defaultDateFormat{kInitialDateFormat};
    int16_t centuryPivot = kInitialCenturyPivot;
    std::string workDirectory;  // empty until set; then ends in "\"
    HWND notifyWindow = 0;      // 0: nobody is notified
    HWND ownNotifyWindow = 0;
    uint16_t progressInterval = 0;   // 0 when no progress reporting runs
    uint32_t progressTimeStamp = 0;  // hundredths of a second since midnight
    int16_t sessionCode = 0;
};

// The session behind a live UserHandle, without any message; null otherwise.
SessionRecord* FindSession(UserHandle user);

}  // namespace vn::engine
