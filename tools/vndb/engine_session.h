// The shell's one engine session and the catalog it works on.
//
// Error handling is switched off and a warning callback installed, so every
// message of the engine waits in the session's error text until
// TakeMessages asks for it with DB_WARNING and hands it over as written
// (line ends made LF).
#pragma once

#include <vn/vnrdbms.h>

#include <string>

namespace vndb {

class EngineSession {
public:
    EngineSession() = default;
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;
    ~EngineSession();

    // Starts the session; false (with the platform's message already shown)
    // when the engine refuses it.
    bool Start();
    UserHandle user() const { return user_; }

    // The engine's messages collected since the last call; "" when none.
    std::string TakeMessages();

    // Loads and opens the catalog stored in the file at the DOS path under
    // the given name. A catalog that loads but does not open is unloaded
    // again. Any catalog open before is unloaded first.
    bool OpenCatalog(const std::string& name, const std::string& dosPath);
    void CloseCatalog();
    bool hasCatalog() const { return !catalog_.empty(); }
    const std::string& catalogName() const { return catalog_; }
    // The DOS path the open catalog was loaded from.
    const std::string& catalogPath() const { return catalogPath_; }

private:
    UserHandle user_ = 0;
    std::string catalog_;
    std::string catalogPath_;
};

}  // namespace vndb
