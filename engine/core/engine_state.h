// EngineState: what the engine library sets up once, when it loads.
//
// Load steps: the session list; the task's file-handle limit raised to 200;
// the operator table (a constant table here, see operator_table.h); the
// window class of the sessions' notify windows. They run before any export
// can be called: at library load through a static initialiser, and on first
// use should anything call in earlier.
#pragma once

#include "engine/core/handle_list.h"

namespace vn::engine {

constexpr uint16_t kSessionListStep = 20;
constexpr uint16_t kFileHandleLimit = 200;

struct EngineState {
    HandleList sessions;  // SessionRecord handles
    // False when the library could not be set up (out of memory); every
    // export then fails.
    bool loaded = false;
};

EngineState& Engine();

}  // namespace vn::engine
