/*
 * Finds the loaded base tables whose data file has a given identity and refreshes their header
 * images from the first 10 bytes on disk, one file record per match, using a session of its own.
 */
#include "engine/core/table_header_reread.h"

#include <array>

#include "engine/core/catalog.h"
#include "engine/core/file_layer.h"
#include "engine/core/session.h"
#include "engine/core/table_def.h"

namespace vn::engine {

void RereadTableHeaders(SessionRecord& session, const std::string& fileIdentity) {
    if (fileIdentity.empty()) return;
    for (uint16_t i = 1; i <= session.loadedCatalogs.Count(); ++i) {
        CatalogRecord* catalog = LockCatalog(session.loadedCatalogs.Get(i));
        if (!catalog) continue;
        for (uint16_t t = 1; t <= catalog->tables.Count(); ++t) {
            TableDef* table = catalog->TableAt(t);
            if (!table || table->IsDerived()) continue;
            const std::string path = DataFilePath(*table);
            // The search goes on after a match, so further definitions over the same file are
            // refreshed too.
            if (FileIdentity(path) != fileIdentity) continue;
            // Outside any transaction: the committed bytes. Its messages
            // have no one to go to.
            SessionRecord quiet;
            FileRecordPtr file = MakeFileRecord(quiet, path);
            std::array<uint8_t, kHeaderImageSize> image{};
            // The bytes go to a local image first, so a failed open, seek or read leaves the
            // table's image untouched.
            if (file && file->Open() && file->Seek(0) &&
                file->CheckedRead(quiet, image.data(), kHeaderImageSize))
                table->headerImage = image;
            if (file) file->Close();
        }
    }
}

}  // namespace vn::engine
