// Turning the paths a user types into the DOS paths the engine takes.
//
// The engine splits a path into directory and file name at the last "\" or
// ":" only, so a Linux path such as "/srv/bar/drink.sc" would lose its
// directory (and the catalog's data files would land at the root of the
// drive). A Linux path is therefore made absolute and written as
// "<drive>:\<components joined by \>", with the drive whose host folder
// (VN_DRIVE_<letter>, default "/") holds the path most closely.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vndb {

// The host folder a drive letter maps to, as the platform's drive table
// starts out: $VN_DRIVE_<letter> when set, otherwise "/" (an empty text
// counts as "/"; a relative one is taken from the current directory).
// Replaceable for tests.
using DriveLookup = std::string (*)(char letter);
std::string DriveFromEnvironment(char letter);

struct DosPathResult {
    std::string path;   // the DOS path, when `error` is empty
    std::string error;  // why the path cannot be given to the engine
};

// True when the text is already a DOS path: it starts with a drive letter and
// ":" or holds a backslash. Such a text is passed on unchanged.
bool LooksLikeDosPath(std::string_view text);

// Converts a Linux path (absolute, or relative to `currentDirectory`, which
// must be absolute) into a DOS path. "." and ".." are resolved by name. Texts
// that already look like DOS paths come back unchanged. Refused: an empty
// path, a path holding a byte outside printable ASCII (the engine's DOS
// names cannot carry it reliably), and a path that no drive reaches.
DosPathResult ToDosPath(std::string_view text, const std::string& currentDirectory,
                        DriveLookup drives = DriveFromEnvironment);

// The same, relative to the process's current directory.
DosPathResult ToDosPath(std::string_view text);

}  // namespace vndb
