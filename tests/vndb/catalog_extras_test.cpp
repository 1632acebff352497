/*
 * Builds small catalog files byte by byte and checks that ReadCatalogExtras recovers index bases,
 * foreign-key rules and derived-table expressions from them, or refuses them with a reason.
 * CatalogBytes appends in the order of the calls: Header first, then Entry, BaseBody, ForeignKeys
 * and Indexes for a base table, or Entry alone for a derived one. The later tests pass the
 * sample's extras to CompleteScript, which works them into a schema text, and parse the result
 * with ParseSchemaScript to see that they survive.
 */
#include "tools/vndb/catalog_extras.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/vndb/schema_script.h"

namespace vndb {
namespace {

// Writes catalog files in the documented layout, independently of the
// engine's writer.
class CatalogBytes {
public:
    // Low byte first whatever the host's byte order: 0x0028 is stored as 28 00.
    CatalogBytes& U16(uint16_t value) {
        bytes_.push_back(static_cast<uint8_t>(value));
        bytes_.push_back(static_cast<uint8_t>(value >> 8));
        return *this;
    }
    CatalogBytes& U32(uint32_t value) {
        U16(static_cast<uint16_t>(value));
        return U16(static_cast<uint16_t>(value >> 16));
    }
    // Fills exactly size bytes: shorter text is padded with zeros, longer text is cut. A closing
    // NUL is there only if size exceeds the text's length, so callers that need one must leave
    // room for it.
    CatalogBytes& Field(const std::string& text, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) bytes_.push_back(i < text.size() ? text[i] : 0);
        return *this;
    }
    // The table count is written as given and not checked against the entries that follow, which
    // lets a test claim more tables than it writes.
    CatalogBytes& Header(const std::string& name, uint32_t tables) {
        return U32(10000001).Field(name, 9).Field("", 101).U32(tables);
    }
    CatalogBytes& Entry(uint16_t kind, const std::string& name, const std::string& indexBase,
                        const std::string& file, const std::string& expression) {
        U16(kind).U16(1).Field(name, 41).Field(indexBase, 9).Field(file, 13);
        if (expression.empty()) {
            U16(0);
        } else {
            // The length counts the closing NUL: the 23 characters of "drink RESTRICT (id < 3)"
            // give 24, followed by 24 bytes.
            U16(static_cast<uint16_t>(expression.size() + 1))
                .Field(expression, expression.size() + 1);
        }
        return U32(10000001).Field("", 110);
    }
    // Options, one Character column and one AutoKey column, a primary key.
    CatalogBytes& BaseBody() {
        // The U32 is the column count and must match the two columns written below.
        U16(3).U16(1).U16(1).U32(2);
        U16(1).Field("drink", 41).U32(1).Field("", 41).U16(30);
        U16(4).Field("id", 41).U32(2).U16(5);
        return U16(3).Field("id", 3);
    }
    // Each rule makes one key of 88 bytes: a length of 43, that many bytes, the rule, and a
    // 41-byte name. An empty list leaves just the count 0.
    CatalogBytes& ForeignKeys(const std::vector<uint16_t>& rules) {
        U32(static_cast<uint32_t>(rules.size()));
        for (uint16_t rule : rules) U16(43).Field("glass", 43).U16(rule).Field("glass", 41);
        return *this;
    }
    CatalogBytes& Indexes(uint32_t count) {
        U32(count);
        for (uint32_t i = 0; i < count; ++i) U16(6).Field("drink", 6);
        return *this;
    }
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// The index base of glass, GL, differs from its file's stem, while drink's equals it; drink alone
// has foreign keys, one with rule 0x28 and one with 0. The count given to Header must equal the
// number of Entry calls.
std::vector<uint8_t> SampleCatalog() {
    CatalogBytes file;
    file.Header("BAR", 3);
    file.Entry(1, "glass", "GL", "GLASS.DAT", "").BaseBody().ForeignKeys({}).Indexes(0);
    file.Entry(1, "drink", "DRINK", "DRINK.DAT", "").BaseBody().ForeignKeys({0x28, 0}).Indexes(1);
    file.Entry(2, "cheap", "", "dummy", "drink RESTRICT (id < 3)");
    return file.bytes();
}

TEST(CatalogExtrasTest, ReadsIndexBasesRulesAndExpressions) {
    std::vector<uint8_t> bytes = SampleCatalog();
    CatalogExtras extras;
    std::string error;
    ASSERT_TRUE(ReadCatalogExtras(bytes.data(), bytes.size(), extras, error)) << error;
    ASSERT_EQ(extras.tables.size(), 3u);
    EXPECT_EQ(extras.tables[0].indexBase, "GL");
    EXPECT_EQ(extras.tables[1].foreignKeyRules, (std::vector<int16_t>{0x28, 0}));
    EXPECT_TRUE(extras.tables[2].derived);
    EXPECT_EQ(extras.tables[2].expression, "drink RESTRICT (id < 3)");
}

// Tries each strict prefix, from 0 bytes to one byte short, so cuts fall inside fields as well as
// between them. Extras and error are new in each round, so a message can't be left over from an
// earlier one.
TEST(CatalogExtrasTest, EveryShortenedFileIsRefusedCleanly) {
    std::vector<uint8_t> bytes = SampleCatalog();
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        CatalogExtras extras;
        std::string error;
        EXPECT_FALSE(ReadCatalogExtras(bytes.data(), size, extras, error)) << size;
        EXPECT_FALSE(error.empty()) << size;
    }
}

TEST(CatalogExtrasTest, CountsThatLieAreRefusedBeforeTheyAreUsed) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    CatalogBytes tables;
    tables.Header("BAR", 0xFFFFFFFF);
    CatalogBytes columns;
    // Repeats the start of BaseBody up to the column count, then claims 268435456 columns and
    // ends, with no byte to back the claim.
    columns.Header("BAR", 1).Entry(1, "t", "T", "T.DAT", "").U16(3).U16(1).U16(1).U32(0x10000000);
    CatalogBytes keys;
    keys.Header("BAR", 1).Entry(1, "t", "T", "T.DAT", "").BaseBody().U32(0x7FFFFFFF);
    CatalogBytes kind;
    kind.Header("BAR", 1).Entry(7, "t", "T", "T.DAT", "");
    CatalogBytes type;
    // Type code 9 is followed by 200 bytes, more than the 88 a Character column takes after its
    // code, so the refusal must name the code and not a short file.
    type.Header("BAR", 1)
        .Entry(1, "t", "T", "T.DAT", "")
        .U16(3)
        .U16(1)
        .U16(1)
        .U32(1)
        .U16(9)
        .Field("x", 200);
    const Case cases[] = {
        {tables.bytes(), "table count"},       {columns.bytes(), "column count"},
        {keys.bytes(), "foreign-key count"},   {kind.bytes(), "unknown kind 7"},
        {type.bytes(), "unknown type code 9"},
    };
    for (const Case& c : cases) {
        CatalogExtras extras;
        std::string error;
        EXPECT_FALSE(ReadCatalogExtras(c.bytes.data(), c.bytes.size(), extras, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(CatalogExtrasTest, CompleteScriptAddsWhatTheSchemaTextLacks) {
    std::vector<uint8_t> bytes = SampleCatalog();
    CatalogExtras extras;
    std::string error;
    ASSERT_TRUE(ReadCatalogExtras(bytes.data(), bytes.size(), extras, error));
    // The two identical key lines can only be told apart by their order: the first takes rule
    // 0x28, the second rule 0 and stays as it is. The last heading has no entry in the extras and
    // cheap has no rules, so their key lines must come through unchanged.
    std::string text =
        "glass   (data in GLASS.DAT in Vorn format)\r\n"
        "\r\n"
        "   Primary Key (id)\r\n"
        "drink   (data in DRINK.DAT in Vorn format)\r\n"
        "   Foreign Key (glass) references glass\r\n"
        "   Foreign Key (glass) references glass\r\n"
        "cheap   (Derived Table)\r\n"
        "\r\n"
        "   Foreign Key (glass) references glass\r\n"
        "unknown   (data in U.DAT in Vorn format)\r\n"
        "   Foreign Key (glass) references glass\r\n";
    // GL is added since it differs from the stem of GLASS.DAT; DRINK equals its stem and is left
    // out. The expression goes directly below its heading, ahead of the blank line.
    EXPECT_EQ(
        CompleteScript(text, extras),
        "glass   (data in GLASS.DAT in Vorn format, index base GL)\r\n"
        "\r\n"
        "   Primary Key (id)\r\n"
        "drink   (data in DRINK.DAT in Vorn format)\r\n"
        "   Foreign Key (glass) references glass (on delete cascade, on delete restricted)\r\n"
        "   Foreign Key (glass) references glass\r\n"
        "cheap   (Derived Table)\r\n"
        "   Expression (drink RESTRICT (id < 3))\r\n"
        "\r\n"
        "   Foreign Key (glass) references glass\r\n"
        "unknown   (data in U.DAT in Vorn format)\r\n"
        "   Foreign Key (glass) references glass\r\n");
}

TEST(CatalogExtrasTest, TheCompleteScriptReadsBackWithTheSameExtras) {
    std::vector<uint8_t> bytes = SampleCatalog();
    CatalogExtras extras;
    std::string error;
    ASSERT_TRUE(ReadCatalogExtras(bytes.data(), bytes.size(), extras, error));
    std::string text =
        "Schema For Catalog \"BAR\"\r\n"
        "glass   (data in GLASS.DAT in Vorn format)\r\n"
        "   drink                                    Character  30\r\n"
        "drink   (data in DRINK.DAT in Vorn format)\r\n"
        "   glass                                    Character  20\r\n"
        "   Foreign Key (glass) references glass\r\n"
        "   Foreign Key (glass) references glass\r\n"
        "cheap   (Derived Table)\r\n";
    SchemaScript script;
    ScriptError scriptError;
    ASSERT_TRUE(ParseSchemaScript(CompleteScript(text, extras), script, scriptError))
        << scriptError.message;
    EXPECT_EQ(script.tables[0].indexBase, "GL");
    // The completed script names no index base for drink, so the parser must supply DRINK itself.
    EXPECT_EQ(script.tables[1].indexBase, "DRINK");
    EXPECT_EQ(script.tables[1].foreignKeys[0].options, 0x28);
    EXPECT_EQ(script.tables[1].foreignKeys[1].options, 0);
    EXPECT_EQ(script.tables[2].expression, "drink RESTRICT (id < 3)");
}

}  // namespace
}  // namespace vndb
