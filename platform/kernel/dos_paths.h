// DOS paths onto host paths: the drive table, the lexical mapping and the
// case-insensitive resolution of each component, and DOS error codes for
// host errors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kernel {

// A DOS path after the lexical steps: drive mapped, separators split, "."
// dropped, ".." applied, components converted from OEM to UTF-8.
struct DosPath {
    std::string root;                 // host directory the path starts in; "" = current directory
    std::vector<std::string> parts;   // components as written, may start with ".." when relative

    // The host path of the first count components, spelled as written
    // ("" for a relative path with none).
    std::string Join(size_t count) const;
    std::string Exact() const { return Join(parts.size()); }
};

// Lexical mapping. Returns DOSERR_NONE, DOSERR_PATH_NOT_FOUND for a null or
// empty path, DOSERR_INVALID_DRIVE for a drive that is no letter.
int16_t ParseDosPath(const char* dosPath, DosPath& out);

// The host path of a parsed DOS path: the exact spelling when it exists (one
// stat), otherwise each component matched without regard to case against the
// directory it lies in; components that match nothing are kept as written.
// With exactIsMissing the caller already knows the exact spelling does not
// exist. Never returns "" (a relative path with no components is ".").
std::string ResolveDosPath(const DosPath& path, bool exactIsMissing = false);

// Parse and resolve in one step.
int16_t MapDosPath(const char* dosPath, std::string& hostPath);

// host "dir/name" helpers
std::string AppendComponent(const std::string& directory, const std::string& name);
std::string ParentOf(const std::string& hostPath);
bool IsHostDirectory(const std::string& hostPath);

// DOS error for a host errno; `fallback` for errors without a closer code.
int16_t DosErrorFromErrno(int error, int16_t fallback);
// DOSERR_FILE_NOT_FOUND when the folder of hostPath exists, else
// DOSERR_PATH_NOT_FOUND (for ENOENT).
int16_t MissingFileError(const std::string& hostPath);

}  // namespace kernel
