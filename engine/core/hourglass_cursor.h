// The hourglass cursor for the life of the object: shown when it is made,
// the cursor that was current before restored when it goes. For exports
// that may take a while (opening a catalog, exporting a table).
#pragma once

#include <win/user.h>

namespace vn::engine {

class HourglassCursor {
public:
    HourglassCursor() : previous_(SetCursor(LoadCursor(0, IDC_WAIT))) {}
    ~HourglassCursor() { SetCursor(previous_); }
    HourglassCursor(const HourglassCursor&) = delete;
    HourglassCursor& operator=(const HourglassCursor&) = delete;

private:
    HCURSOR previous_;
};

}  // namespace vn::engine
