// The system catalog file: the bytes DB_WRITECATALOG writes, what
// DB_LOADCATALOG makes of them, and what it does with damaged or hostile
// files.
#include <gtest/gtest.h>
#include <vn/vnrdbms.h>
#include <win/kernel.h>

#include <functional>
#include <string>
#include <vector>

#include "catalog_test_support.h"
#include "engine/core/catalog.h"
#include "engine/core/catalog_file.h"
#include "engine/core/file_layer.h"
#include "engine/core/table_def.h"
#include "engine/storage/btree.h"

namespace vn::engine::testing {
namespace {

// The standard catalog "BAR" (catalog_test_support.h), laid out by hand:
// header (118 bytes); "Drink" (852 bytes): head, trailer, options 2 2 1,
// six columns (Character 30 "none", Numeric 6.2 "0", Date "19900101",
// AutoKey 5, Character 10, Numeric 3.0), P = 11 "Name + Num", one foreign
// key (K = 84, "Glass + Shelf", options 0x40, "Glass"), one index entry
// "Price"; "Glass" (399 bytes).
constexpr std::string_view kStandardImage =
    "8196980042415200000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000"
    "00000000000000000000000000000000000002000000010001004472696E6B00"
    "0000000000000000000000000000000000000000000000000000000000000000"
    "0000006472696E6B000000006472696E6B2E6461740000000000008196980000"
    "0000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000"
    "000000000000000000000000000200020001000600000001004E616D65000000"
    "0000000000000000000000000000000000000000000000000000000000000000"
    "0000010000006E6F6E6500000000000000000000000000000000000000000000"
    "0000000000000000000000000000001E00020050726963650000000000000000"
    "0000000000000000000000000000000000000000000000000000000002000000"
    "3000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000600020003004D61646500000000000000000000000000"
    "0000000000000000000000000000000000000000000000000300000031393930"
    "3031303100000000000000000000000000000000000000000000000000000000"
    "000000000004004E756D00000000000000000000000000000000000000000000"
    "000000000000000000000000000000000400000005000100476C617373000000"
    "0000000000000000000000000000000000000000000000000000000000000000"
    "0005000000000000000000000000000000000000000000000000000000000000"
    "00000000000000000000000000000A0002005368656C66000000000000000000"
    "0000000000000000000000000000000000000000000000000000000600000000"
    "0000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000030000000B004E616D65202B204E756D0001000000540047"
    "6C617373202B205368656C660000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000"
    "000000000000000000000000000000000000004000476C617373000000000000"
    "0000000000000000000000000000000000000000000000000000000000000100"
    "0000060050726963650001000100476C61737300000000000000000000000000"
    "0000000000000000000000000000000000000000000000676C61737300000000"
    "676C6173732E6461740000000000008196980000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000"
    "00030001000100020000000100476C6173730000000000000000000000000000"
    "0000000000000000000000000000000000000000000001000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000000000"
    "0000000A0002005368656C660000000000000000000000000000000000000000"
    "0000000000000000000000000000000002000000000000000000000000000000"
    "0000000000000000000000000000000000000000000000000000000000030000"
    "000E00476C617373202B205368656C66000000000000000000";

// Where the fields of the standard image lie.
constexpr std::size_t kHeaderSize = 118;
constexpr std::size_t kDrinkAt = kHeaderSize;
constexpr std::size_t kDrinkSize = 852;
// Glass starts at 118 + 852 = 970 and is the last entry, so with its 399 bytes the whole image is
// 1369 bytes long.
constexpr std::size_t kGlassAt = kDrinkAt + kDrinkSize;
// The head of a table entry: the kind in the first two bytes, the name in 41 bytes at 4, the index
// base name in 9 bytes at 45, the file name in 13 bytes at 54 and the length of a derived table's
// expression at 67. The tests below write into these offsets directly.
constexpr std::size_t kHeadSize = 69;
// Four bytes of version, then 110 reserved bytes that are carried through a load and a write.
constexpr std::size_t kTrailerSize = 114;
constexpr std::size_t kDrinkVersionAt = kDrinkAt + kHeadSize;
constexpr std::size_t kDrinkOptionsAt = kDrinkVersionAt + kTrailerSize;
// The three options take two bytes each, which puts the four-byte column count at 301 + 6 = 307.
constexpr std::size_t kDrinkColumnCountAt = kDrinkOptionsAt + 6;
constexpr std::size_t kDrinkColumnsAt = kDrinkColumnCountAt + 4;
// Name's record is 90 bytes: type 2, name 41, id 4, default text 41, width 2. The default
// therefore starts 47 bytes into a record.
constexpr std::size_t kDrinkPriceAt = kDrinkColumnsAt + 90;
// The six records differ in size by type. Against Character's 90, Numeric adds two bytes of
// decimals (92), Date stores no width (88) and AutoKey stores no default (49). They add up to 501,
// so the key is at 311 + 501 = 812.
constexpr std::size_t kDrinkPrimaryKeyAt = kDrinkColumnsAt + 90 + 92 + 88 + 49 + 90 + 92;
// Skips the key's two-byte length, the 11 bytes of "Name + Num" with its NUL, and the four-byte
// count of foreign keys: 812 + 17 = 829.
constexpr std::size_t kDrinkForeignKeyAt = kDrinkPrimaryKeyAt + 2 + 11 + 4;
// Skips the foreign key's length, its 84-byte text field, two bytes of options, the 41-byte
// referenced name and the four-byte count of indexes: 829 + 133 = 962. The index entry is 2 + 6
// bytes, which ends Drink at 970, where Glass begins.
constexpr std::size_t kDrinkIndexAt = kDrinkForeignKeyAt + 2 + 84 + 2 + 41 + 4;

// The message of a short read. It stands alone or is followed by a numbered catalog message,
// depending on the field being read.
constexpr const char* kEndOfFile = "Error reading file - end of file or disk error.";

// Works on catalog images as byte vectors: a test takes the standard image, changes or cuts it,
// loads it through the exported function and compares the record, the messages or the bytes
// written back.
class CatalogFileTest : public CatalogTest {
protected:
    Bytes Standard() const { return FromHex(kStandardImage); }

    // Loads `bytes` as the catalog "BAR"; the result of DB_LOADCATALOG.
    int16_t LoadImage(const Bytes& bytes, const char* name = "BAR") {
        // The same host file is overwritten at each call, so a loop of damaged images leaves only
        // the last one on the disk.
        WriteBytes(folder().Host("bar.sc"), bytes);
        return DB_LOADCATALOG(user(), name, folder().Dos("bar.sc").c_str());
    }

    // The lookup ignores case, so "bar" finds a catalog loaded as "Bar". A test that expects a
    // refusal asks FindLoadedCatalog for 0 instead of locking.
    CatalogRecord* Loaded(const char* name = "BAR") { return LockCatalog(FindLoadedCatalog(name)); }

    // The bytes WriteCatalogFile gives for a catalog.
    Bytes WrittenBack(const CatalogRecord& catalog) {
        std::string path = folder().Dos("back.sc");
        {
            // The inner block destroys the FileRecord before the file is read back through the
            // host path.
            FileRecord file(path);
            EXPECT_TRUE(file.Create(Session(user())));
            EXPECT_TRUE(WriteCatalogFile(Session(user()), file, catalog));
        }
        return ReadBytes(folder().Host("back.sc"));
    }
};

TEST_F(CatalogFileTest, WriteCatalogWritesTheStandardImageByteForByte) {
    ASSERT_TRUE(WriteStandardCatalog(folder().Dos("bar.sc"))) << TakeErrors();
    Bytes written = ReadBytes(folder().Host("bar.sc"));
    // Comparing the whole file also pins the zeros that fill each fixed-width field after its
    // text, which a comparison of the loaded values would not notice.
    EXPECT_EQ(written, Standard());
    // The foreign key's field is 41 x 2 + 2 bytes.
    EXPECT_EQ(written[kDrinkForeignKeyAt] | written[kDrinkForeignKeyAt + 1] << 8, 84);
    // Nothing is left beside the file.
    EXPECT_FALSE(fs::exists(folder().Host("BAR.@@@")));
    EXPECT_EQ(TakeErrors(), "");
}

TEST_F(CatalogFileTest, LoadingTheStandardImageDefinesEveryPart) {
    ASSERT_EQ(LoadImage(Standard()), 1) << TakeErrors();
    CatalogRecord* catalog = Loaded();
    ASSERT_NE(catalog, nullptr);
    EXPECT_EQ(catalog->name, "BAR");
    // Stored low byte first: 81 96 98 00 is 0x00989681, or 10000001. Each table entry repeats the
    // number in its trailer.
    EXPECT_EQ(catalog->version, 10000001u);
    // The path given to the load is split into its folder and its file name.
    EXPECT_EQ(catalog->directory, folder().Dos());
    EXPECT_EQ(catalog->fileName, "bar.sc");
    // Loading defines the catalog but does not open it.
    EXPECT_FALSE(catalog->open);
    ASSERT_EQ(catalog->tables.Count(), 2);

    // TableAt counts from 1, in the order of the entries in the file.
    const TableDef& drink = *catalog->TableAt(1);
    EXPECT_EQ(drink.name, "Drink");
    EXPECT_EQ(drink.fileName, "drink.dat");
    EXPECT_EQ(drink.indexBaseName, "drink");
    EXPECT_EQ(drink.kind, kBaseTable);
    EXPECT_EQ(drink.dataFormat, kVornFormat);
    EXPECT_EQ(drink.options.characterOverflows, 2);
    EXPECT_EQ(drink.options.numericOverflows, 2);
    EXPECT_EQ(drink.options.conversionErrors, 1);

    // What a column must report after the load, including values its record doesn't store: a Date
    // has no width in the file but reports 8, and an AutoKey has no default there and reports an
    // empty one.
    struct Expected {
        const char* name;
        ColumnType type;
        int32_t id;
        int width;
        int decimals;
        const char* defaultText;
    };
    const Expected columns[] = {
        {"Name", ColumnType::Character, 1, 30, 0, "none"},
        {"Price", ColumnType::Numeric, 2, 6, 2, "0"},
        {"Made", ColumnType::Date, 3, 8, 0, "19900101"},
        {"Num", ColumnType::AutoKey, 4, 5, 0, ""},
        {"Glass", ColumnType::Character, 5, 10, 0, ""},
        {"Shelf", ColumnType::Numeric, 6, 3, 0, ""},
    };
    ASSERT_EQ(drink.columns.size(), std::size(columns));
    for (std::size_t i = 0; i < std::size(columns); ++i) {
        SCOPED_TRACE(columns[i].name);
        const ColumnDef& column = *drink.columns[i];
        EXPECT_EQ(column.name, columns[i].name);
        EXPECT_EQ(column.type, columns[i].type);
        EXPECT_EQ(column.id, columns[i].id);
        EXPECT_EQ(column.Width(), columns[i].width);
        EXPECT_EQ(column.Decimals(), columns[i].decimals);
        EXPECT_EQ(column.defaultText, columns[i].defaultText);
        EXPECT_EQ(drink.definitionOrder[i], &column);
    }
    EXPECT_EQ(drink.columns[0]->QualifiedName(), "Drink.Name");
    // One byte more than the widths, 63 in all. The decimals of a Numeric lie within its width, so
    // Price counts 6 and not 8.
    EXPECT_EQ(drink.RowSize(), 1 + 30 + 6 + 8 + 5 + 10 + 3);

    // Primary key, its index, the foreign key's and the user's.
    EXPECT_EQ(KeyText(drink.primaryKey), "Name + Num");
    // The file lists only the user's index, "Price". The other two are built during the load from
    // the primary key and the foreign key, and come first.
    ASSERT_EQ(drink.indexes.size(), 3u);
    EXPECT_EQ(drink.primaryKeyIndex, drink.indexes[0].get());
    EXPECT_FALSE(drink.indexes[0]->duplicatesAllowed);
    EXPECT_FALSE(drink.indexes[0]->userDefined);
    ASSERT_EQ(drink.foreignKeys.size(), 1u);
    const ForeignKeyDef& key = *drink.foreignKeys[0];
    EXPECT_EQ(KeyText(key.columns), "Glass + Shelf");
    EXPECT_EQ(key.referencedTable, "Glass");
    // The image holds 0x40 in the options field, 86 bytes after the start of the foreign key.
    EXPECT_EQ(key.options, DB_FK_NULLS_ALLOWED);
    EXPECT_EQ(key.index, drink.indexes[1].get());
    // Several drinks may refer to the same glass, so this index must accept equal keys, unlike the
    // one of the primary key.
    EXPECT_TRUE(drink.indexes[1]->duplicatesAllowed);
    EXPECT_FALSE(drink.indexes[1]->userDefined);
    EXPECT_EQ(KeyText(drink.indexes[2]->columns), "Price");
    EXPECT_TRUE(drink.indexes[2]->userDefined);
    for (std::size_t i = 0; i < drink.indexes.size(); ++i)
        EXPECT_EQ(drink.indexes[i]->sequenceNumber, i + 1);

    // The B-tree descriptors know their key columns.
    ASSERT_NE(drink.indexes[0]->btree, nullptr);
    ASSERT_EQ(drink.indexes[0]->btree->keyColumns.size(), 2u);
    EXPECT_EQ(drink.indexes[0]->btree->keyColumns[0].qualifiedName, "Drink.Name");
    // The second key column is Num, the AutoKey of width 5.
    EXPECT_EQ(drink.indexes[0]->btree->keyColumns[1].width, 5);
    EXPECT_TRUE(drink.indexes[0]->btree->unique);
    EXPECT_FALSE(drink.indexes[1]->btree->unique);

    // Written back, the catalog is the same file.
    EXPECT_EQ(WrittenBack(*catalog), Standard());
}

// A derived entry cannot be defined through the API yet: it is added to the
// standard image by hand, with a description and reserved bytes that must
// survive a load and a write.
TEST_F(CatalogFileTest, DerivedEntryAndCarriedBytesWriteBackIdentically) {
    Bytes image = Standard();
    // Fills the description, bytes 13 to 113 of the header, with 1 to 101, so a lost or shifted
    // byte shows in the comparison at the end.
    for (std::size_t i = 0; i < 101; ++i) image[13 + i] = static_cast<uint8_t>(i + 1);
    // The first and the last reserved byte of Drink's trailer, just after the version and at its
    // very end, to catch a copy that is short at either side.
    image[kDrinkVersionAt + 4] = 0xA5;
    image[kDrinkVersionAt + 113] = 0x5A;
    // The table count at the end of the header must include the entry appended below.
    PutLe32(image, 114, 3);

    const std::string expression = "Drink RESTRICT (Price < ^5^)";
    // A derived entry is a head, the expression with its NUL, and a trailer; it has no options,
    // columns or keys. Here that is 69 + 29 + 114 = 212 bytes.
    Bytes derived(kHeadSize, 0);
    PutLe16(derived, 0, 2);
    std::copy_n("Cheap", 5, derived.begin() + 4);
    std::copy_n("dummy", 5, derived.begin() + 54);
    // The stored length counts the NUL: 28 characters give 29. A length of 0 is refused, as a case
    // further down shows.
    PutLe16(derived, 67, static_cast<uint16_t>(expression.size() + 1));
    derived.insert(derived.end(), expression.begin(), expression.end());
    derived.push_back(0);
    Bytes trailer(kTrailerSize, 0);
    // The version is checked for each table, so the new entry needs the same number as the others.
    PutLe32(trailer, 0, 10000001);
    // Byte 50 of the trailer is reserved[46] in the loaded table, as the four bytes of the version
    // come first.
    trailer[50] = 7;
    derived.insert(derived.end(), trailer.begin(), trailer.end());
    image.insert(image.end(), derived.begin(), derived.end());

    ASSERT_EQ(LoadImage(image), 1) << TakeErrors();
    CatalogRecord* catalog = Loaded();
    ASSERT_NE(catalog, nullptr);
    ASSERT_EQ(catalog->tables.Count(), 3);
    const TableDef& cheap = *catalog->TableAt(3);
    EXPECT_TRUE(cheap.IsDerived());
    EXPECT_EQ(cheap.name, "Cheap");
    EXPECT_EQ(cheap.expression, expression);
    EXPECT_EQ(cheap.reserved[46], 7);
    EXPECT_EQ(catalog->description[0], 1);
    EXPECT_EQ(WrittenBack(*catalog), image);
}

TEST_F(CatalogFileTest, StoredNameDifferingOnlyInCaseLoads) {
    // Three spellings are in play: "bAr" in the file, "Bar" in the call and "bar" in the lookup.
    // The loaded catalog takes its name from the call.
    Bytes image = Standard();
    std::copy_n("bAr", 3, image.begin() + 4);
    EXPECT_EQ(LoadImage(image, "Bar"), 1) << TakeErrors();
    ASSERT_NE(Loaded("bar"), nullptr);
    EXPECT_EQ(Loaded("bar")->name, "Bar");
}

TEST_F(CatalogFileTest, RefusedFilesLeaveNoCatalogAndNoBlocks) {
    const std::string path = folder().Dos("bar.sc");
    // One damage to a fresh standard image and the exact error text it must give, so an extra or a
    // missing message fails too.
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        std::string errors;
    };
    const std::string versionMessage =
        "Attempt to read a table with a version that is not the same as the Catalog system.";
    // Some damages only work by their exact bytes. Nine B's fill the name field and leave no room
    // for a NUL. "Name" is copied with its NUL over "Price", or the column would be called
    // "Namee". Option 0x02 replaces 0x40, which also takes away the permission for nulls that the
    // message speaks of. The lying table count fails only after both real tables have been read,
    // so the load has finished work to undo.
    const std::vector<Case> cases = {
        {"another catalog's file", [](Bytes& b) { std::copy_n("PUB", 3, b.begin() + 4); },
         "The file \"" + path + "\" does not contain the system catalog for \"BAR\"."},
        {"catalog name without NUL", [](Bytes& b) { std::fill_n(b.begin() + 4, 9, 'B'); },
         "The file \"" + path + "\" does not contain the system catalog for \"BAR\"."},
        {"table version", [](Bytes& b) { PutLe32(b, kDrinkVersionAt, 10000002); }, versionMessage},
        {"second table's version", [](Bytes& b) { PutLe32(b, kGlassAt + kHeadSize, 0); },
         versionMessage},
        {"unknown entry kind", [](Bytes& b) { PutLe16(b, kDrinkAt, 7); },
         "Error reading system catalog (2)."},
        {"base entry with an expression", [](Bytes& b) { PutLe16(b, kDrinkAt + 67, 4); },
         "Error reading system catalog (2)."},
        {"derived entry with L = 0", [](Bytes& b) { PutLe16(b, kGlassAt, 2); },
         "Error reading system catalog (6)."},
        {"derived expression longer than the file",
         [](Bytes& b) {
             // Makes the last entry a derived one, so the expression length set next is believed.
             // It claims 65535 bytes where 330 are left after the head, and the short read is
             // reported without a catalog number.
             PutLe16(b, kGlassAt, 2);
             PutLe16(b, kGlassAt + 67, 65535);
         },
         kEndOfFile},
        {"unknown column type", [](Bytes& b) { PutLe16(b, kDrinkPriceAt, 9); },
         "Error reading system catalog (3)."},
        {"column count that lies", [](Bytes& b) { PutLe32(b, kDrinkColumnCountAt, 0x80000000u); },
         "Error reading system catalog (3)."},
        {"table count that lies", [](Bytes& b) { PutLe32(b, 114, 0xFFFFFFFFu); }, kEndOfFile},
        {"primary-key length 65535", [](Bytes& b) { PutLe16(b, kDrinkPrimaryKeyAt, 65535); },
         Joined({kEndOfFile, "Error reading system catalog (4)."})},
        {"foreign-key length 65535", [](Bytes& b) { PutLe16(b, kDrinkForeignKeyAt, 65535); },
         Joined({kEndOfFile, "Error reading system catalog (5)."})},
        {"index length 65535", [](Bytes& b) { PutLe16(b, kDrinkIndexAt, 65535); },
         Joined({kEndOfFile, "Error reading system catalog (8)."})},
        {"table name without NUL", [](Bytes& b) { std::fill_n(b.begin() + kDrinkAt + 4, 41, 'T'); },
         "Table Name \"" + std::string(41, 'T') + "\" is too long. Maximum of 40 characters."},
        {"column default without NUL",
         [](Bytes& b) { std::fill_n(b.begin() + kDrinkColumnsAt + 47, 41, 'd'); },
         "The default value for column \"Name\" is too large."},
        {"index base name with a dot",
         [](Bytes& b) { std::copy_n("dr.nk", 5, b.begin() + kDrinkAt + 45); },
         "Index Name should not contain an extension."},
        {"two columns of one name",
         [](Bytes& b) { std::copy_n("Name\0", 5, b.begin() + kDrinkPriceAt + 2); },
         "Column \"Name\" already exists in table \"Drink\"."},
        {"numeric overflow policy 5", [](Bytes& b) { PutLe16(b, kDrinkOptionsAt + 2, 5); },
         "Error in \"DB_SetNumericOverflows\" - invalid restructure option."},
        {"primary key naming no column",
         [](Bytes& b) { std::copy_n("Nope", 4, b.begin() + kDrinkPrimaryKeyAt + 2); },
         "Column \"Nope\" in PK does not exist in the table \"Drink\"."},
        {"incompatible foreign-key options",
         [](Bytes& b) { PutLe16(b, kDrinkForeignKeyAt + 2 + 84, 0x02); },
         "Foreign Key for table \"Drink\" specifies nulls not allowed and Primary Key updates to "
         "set the Foreign Key to its default. These two options are not compatible."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Counted before the load: a refusal must give back each global memory block taken for the
        // parts already read.
        DWORD blocks = PlatformGlobalLiveCount();
        Bytes image = Standard();
        c.damage(image);
        EXPECT_EQ(LoadImage(image), 0);
        EXPECT_EQ(TakeErrors(), c.errors);
        EXPECT_EQ(FindLoadedCatalog("BAR"), 0);
        EXPECT_EQ(PlatformGlobalLiveCount(), blocks);
    }
}

// Every way the standard file can end early is refused with a message.
TEST_F(CatalogFileTest, EveryTruncationIsRefusedWithAMessage) {
    const Bytes image = Standard();
    DWORD blocks = PlatformGlobalLiveCount();
    // Tries the 1369 lengths from 0 to 1368; the full length is loaded after the loop to show that
    // the shortening alone caused the refusals.
    for (std::size_t size = 0; size < image.size(); ++size) {
        SCOPED_TRACE(size);
        EXPECT_EQ(LoadImage(Bytes(image.begin(), image.begin() + static_cast<long>(size))), 0);
        std::string errors = TakeErrors();
        // Only the beginning is compared, because a cut inside certain fields adds a numbered
        // message, which the next test checks.
        EXPECT_TRUE(errors.starts_with(kEndOfFile)) << errors;
        EXPECT_EQ(FindLoadedCatalog("BAR"), 0);
    }
    // One comparison after the loop is enough, since a block left by any of the loads would still
    // be counted here.
    EXPECT_EQ(PlatformGlobalLiveCount(), blocks);
    EXPECT_EQ(LoadImage(image), 1);
}

TEST_F(CatalogFileTest, ShortReadsOfNumberedFieldsAddTheirNumber) {
    const Bytes image = Standard();
    struct Case {
        std::size_t size;
        int code;
    };
    // Each size is a file length that ends within the field, not at its edge. For instance 962 + 1
    // = 963 keeps one byte of the index's two-byte length and gives 7, while 967 keeps the length
    // and three bytes of "Price" and gives 8.
    const Case cases[] = {
        {kDrinkPrimaryKeyAt + 2 + 5, 4},            // inside the primary-key text
        {kDrinkForeignKeyAt + 2 + 40, 5},           // inside the foreign-key text
        {kDrinkForeignKeyAt + 2 + 84 + 1, 9},       // inside its options
        {kDrinkForeignKeyAt + 2 + 84 + 2 + 20, 6},  // inside the referenced name
        {kDrinkIndexAt + 1, 7},                     // inside the index length
        {kDrinkIndexAt + 2 + 3, 8},                 // inside the index text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(LoadImage(Bytes(image.begin(), image.begin() + static_cast<long>(c.size))), 0);
        // The short read reports first and the reader of the field adds its number after it, so
        // the order of the two messages matters.
        EXPECT_EQ(TakeErrors(), Joined({kEndOfFile, "Error reading system catalog (" +
                                                        std::to_string(c.code) + ")."}));
    }
}

TEST_F(CatalogFileTest, AMissingFileCannotBeFound) {
    std::string path = folder().Dos("none.sc");
    // The file is absent altogether, which has a message of its own with the catalog's name and
    // the path as given, not the one for a short read.
    EXPECT_EQ(DB_LOADCATALOG(user(), "BAR", path.c_str()), 0);
    EXPECT_EQ(TakeErrors(), "Cannot find system catalog \"BAR\" in file \"" + path + "\".");
}

}  // namespace
}  // namespace vn::engine::testing
