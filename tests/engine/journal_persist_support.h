// What the journal tests ask of a journal file on disk: the journal file
// stays in its directory after a commit, holding the empty journal header,
// so "no journal" means no live (non-empty) journal.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/query/journal_format.h"

namespace vn::engine::testing {

// True when a journal file is at the host path and is not an empty journal.
inline bool LiveJournalAt(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string header(kEmptyJournalHeader.size(), '\0');
    in.read(header.data(), static_cast<std::streamsize>(header.size()));
    return !(in.gcount() == static_cast<std::streamsize>(header.size()) && header == kEmptyJournalHeader);
}

}  // namespace vn::engine::testing
