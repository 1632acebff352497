// After a rollback the header images in memory (deleted-row count, AutoKey
// counter) must follow the data files again: the rolled-back writes changed
// them only in memory and in the discarded log.
#pragma once

#include <string>

namespace vn::engine {

struct SessionRecord;

// Re-reads from the disk the header image of every base table of the
// session's loaded catalogs whose data file has that identity. A file that
// cannot be read keeps the image it has.
void RereadTableHeaders(SessionRecord& session, const std::string& fileIdentity);

}  // namespace vn::engine
