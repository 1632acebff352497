/*
 * Feeds hand-made headers to CatalogNameFromHeader and checks that it returns either a name or an
 * error, with the other left empty. Header builds the 13 bytes that are enough for an answer: the
 * version, low byte first, and a name field of nine bytes. IsValidCatalogName is tested on its own
 * for the characters and lengths a name may have.
 */
#include "tools/vndb/catalog_file_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vndb {
namespace {

std::vector<uint8_t> Header(uint32_t version, const std::string& name) {
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(version), static_cast<uint8_t>(version >> 8),
                                  static_cast<uint8_t>(version >> 16),
                                  static_cast<uint8_t>(version >> 24)};
    // Pads with zeros and cuts at nine bytes, so a name of nine characters leaves no closing NUL.
    for (std::size_t i = 0; i < 9; ++i) bytes.push_back(i < name.size() ? name[i] : 0);
    return bytes;
}

TEST(CatalogFileNameTest, ReadsTheStoredName) {
    std::vector<uint8_t> bytes = Header(kCatalogVersion, "drink");
    bytes.resize(200, 0x55);  // the rest of the file is not looked at
    CatalogNameResult result = CatalogNameFromHeader(bytes.data(), bytes.size());
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.name, "drink");
}

TEST(CatalogFileNameTest, RefusesFilesThatHoldNoCatalog) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    std::vector<uint8_t> unterminated = Header(kCatalogVersion, "ABCDEFGHI");
    std::vector<uint8_t> shortHeader = Header(kCatalogVersion, "A");
    // Leaves 12 bytes, one short of a header, though the name itself is complete.
    shortHeader.pop_back();
    const Case cases[] = {
        {{}, "is empty"},
        {shortHeader, "too short"},
        {Header(10000002, "DRINK"), "version field reads 10000002"},
        {Header(kCatalogVersion, ""), "no valid catalog name"},
        {unterminated, "no valid catalog name"},
        {Header(kCatalogVersion, "A B"), "no valid catalog name"},
        {Header(kCatalogVersion, "A\\B"), "no valid catalog name"},
        {Header(kCatalogVersion, "\xe9t\xe9"), "no valid catalog name"},
    };
    for (const Case& c : cases) {
        CatalogNameResult result = CatalogNameFromHeader(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(result.name, "");
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    }
}

TEST(CatalogFileNameTest, CatalogNamesFollowTheDosRules) {
    // Eight characters is the limit: 12345678 passes and 123456789 does not.
    for (const char* good : {"DRINK", "a", "12345678", "A_B-C~!", "@{}^#$'("})
        EXPECT_TRUE(IsValidCatalogName(good)) << good;
    for (const char* bad : {"", "123456789", "A.B", "A B", "A*", "A/B", "A\"B", "A[B"})
        EXPECT_FALSE(IsValidCatalogName(bad)) << bad;
}

}  // namespace
}  // namespace vndb
