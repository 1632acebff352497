/*
 * Turns a typed path into a DOS path by comparing lists of path components. Both the path and each
 * drive's host folder are made absolute and split, and the drive whose folder is the longest
 * prefix of the path is chosen. The components below that folder are then joined with backslashes
 * after the drive letter. Everything is worked out from the text alone, so the file need not exist
 * and symbolic links are not followed.
 */
#include "tools/vndb/dos_path.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vndb {

namespace {

using Components = std::vector<std::string>;

// Appends the components of a '/'-separated path to `into`, resolving "."
// and ".." by name (".." at the root stays at the root).
void AppendComponents(std::string_view path, Components& into) {
    std::size_t start = 0;
    // The <= lets the last part be handled as well: when no "/" follows, end becomes the size and
    // start then passes it, which ends the loop. Empty parts from "//" or a trailing "/" are
    // dropped.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            if (!into.empty()) into.pop_back();
        } else if (!part.empty() && part != ".") {
            into.emplace_back(part);
        }
        start = end + 1;
    }
}

Components AbsoluteComponents(std::string_view path, const std::string& currentDirectory) {
    Components components;
    // The current directory goes in first, so that a leading ".." of a relative path removes its
    // last component: "../x" in /srv/bar gives srv, x.
    if (path.empty() || path.front() != '/') AppendComponents(currentDirectory, components);
    AppendComponents(path, components);
    return components;
}

// Whole components are compared, so /srv/ba is no prefix of /srv/bar, as it would be in a plain
// text comparison.
bool IsPrefix(const Components& prefix, const Components& path) {
    if (prefix.size() > path.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (prefix[i] != path[i]) return false;
    return true;
}

std::string CurrentDirectory() {
    std::vector<char> buffer(4096);
    // getcwd fails when the buffer is too small, so the size doubles from 4096 and a last try is
    // made with 2 MiB before "/" is used instead.
    while (!getcwd(buffer.data(), buffer.size())) {
        if (buffer.size() > (1u << 20)) return "/";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

}  // namespace

std::string DriveFromEnvironment(char letter) {
    std::string name = "VN_DRIVE_";
    name += letter;
    const char* value = std::getenv(name.c_str());
    return value && *value ? value : "/";
}

bool LooksLikeDosPath(std::string_view text) {
    if (text.find('\\') != std::string_view::npos) return true;
    return text.size() >= 2 && text[1] == ':' &&
           ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

DosPathResult ToDosPath(std::string_view text, const std::string& currentDirectory,
                        DriveLookup drives) {
    DosPathResult result;
    if (text.empty()) {
        result.error = "a file name is needed";
        return result;
    }
    // This runs before the DOS path test, so texts passed on unchanged are held to printable ASCII
    // as well. The unsigned type makes bytes above 127 compare as large values, not negative ones.
    for (unsigned char c : text) {
        if (c < 32 || c > 126) {
            result.error = "the path \"" + std::string(text) +
                           "\" holds a character outside printable ASCII, which the "
                           "engine's file names cannot carry";
            return result;
        }
    }
    if (LooksLikeDosPath(text)) {
        result.path = text;
        return result;
    }
    // "a:b" was already taken as a DOS path above; this catches a colon elsewhere, as in
    // "/srv/a:b".
    if (text.find(':') != std::string_view::npos) {
        result.error = "the path \"" + std::string(text) +
                       "\" holds a \":\", which the engine reads as a drive";
        return result;
    }
    Components path = AbsoluteComponents(text, currentDirectory);
    // The drive whose folder holds the path most closely; C wins among
    // equals, as the platform reports the current directory.
    static const char kOrder[] = "CDEFGHIJKLMNOPQRSTUVWXYZAB";
    char bestDrive = 0;
    std::size_t bestDepth = 0;
    for (const char* letter = kOrder; *letter; ++letter) {
        std::string root = drives(*letter);
        // Without this an empty root would be resolved to the current directory.
        if (root.empty()) root = "/";
        Components rootComponents = AbsoluteComponents(root, currentDirectory);
        if (!IsPrefix(rootComponents, path)) continue;
        // Only a strictly deeper folder replaces the choice, which keeps the earlier letter on a
        // tie. With C at "/" and D at "/srv", the path /srv/bar/drink.sc takes D with depth 1 and
        // becomes D:\bar\drink.sc.
        if (!bestDrive || rootComponents.size() > bestDepth) {
            bestDrive = *letter;
            bestDepth = rootComponents.size();
        }
    }
    if (!bestDrive) {
        result.error =
            "no drive reaches the path \"" + std::string(text) + "\" (see VN_DRIVE_<letter>)";
        return result;
    }
    result.path = std::string(1, bestDrive) + ":";
    // A path equal to the drive's folder has no components left to add. It needs the backslash to
    // name the root, since a bare "D:" means the current directory of that drive in DOS.
    if (bestDepth == path.size()) result.path += '\\';
    for (std::size_t i = bestDepth; i < path.size(); ++i) result.path += '\\' + path[i];
    return result;
}

DosPathResult ToDosPath(std::string_view text) { return ToDosPath(text, CurrentDirectory()); }

}  // namespace vndb
