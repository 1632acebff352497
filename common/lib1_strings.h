// The numbered texts of the helper library's catalog (GETLIB1STRING): the
// date messages and names, and the list-unit messages. Every library that
// needs them carries its own copy of this unit.
#pragma once

#include <string>

namespace vn {

// The text of the number, "" for an unknown number.
const std::string& Lib1String(int number);

}  // namespace vn
