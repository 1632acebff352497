#include "engine/core/engine_state.h"

#include <win/kernel.h>
#include <win/user.h>

#include <new>

#include "engine/core/notify_window.h"

namespace vn::engine {

namespace {

EngineState* LoadEngine() {
    EngineState* state = new (std::nothrow) EngineState();
    if (!state || !state->sessions.Init(kSessionListStep)) {
        delete state;
        MessageBox(0, "Out of Memory.", "RDBMS", MB_TASKMODAL | MB_ICONHAND);
        static EngineState unusable;  // loaded stays false: every export fails
        return &unusable;
    }
    SetHandleCount(kFileHandleLimit);
    RegisterNotifyWindowClass();
    state->loaded = true;
    return state;
}

// Sets the engine up when the library loads.
[[maybe_unused]] const bool loadedAtStart = (Engine(), true);

}  // namespace

EngineState& Engine() {
    static EngineState* state = LoadEngine();  // never destroyed: sessions may outlive exit
    return *state;
}

}  // namespace vn::engine
