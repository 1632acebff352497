#include "common/lib1_strings.h"

namespace vn {

const std::string& Lib1String(int) {
    static const std::string empty;
    return empty;
}

}  // namespace vn
