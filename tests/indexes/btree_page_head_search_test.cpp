// SearchPage compares the first eight key bytes of a probe as one number
// when both keys have that many; KeyCount looks closely only at keys that
// begin with a blank. Both are held to the entry-by-entry scans they stand
// for, on keys wide enough for the eight-byte heads: heads that tie, heads
// of blanks, high bytes, search keys shorter and longer than eight bytes,
// and for KeyCount pages whose empty entries do not all follow the used
// ones.
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/storage/btree_page.h"
#include "indexes/page_scan_support.h"

namespace vn::engine {
namespace {

uint32_t ScanKeyCount(const BtreePageView& page) {
    uint32_t n = 0;
    while (n < page.Geometry().Slots() && !page.IsEmptyEntry(n + 1)) ++n;
    return n;
}

// Keys drawn from few bytes, most of them sharing one of a few heads, so
// that probes tie on their first eight bytes.
std::string RandomKey(std::mt19937& random, std::size_t width) {
    static const char kBytes[] = {' ', 'A', 'B', '\x7F', '\x80', '\xFF'};
    static const char* const kHeads[] = {"WHITE CU", "        ", "WHITE C ", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF",
                                         "A       "};
    std::string key;
    if (random() % 4 != 0) key = kHeads[random() % 5];
    while (key.size() < width) key += kBytes[random() % sizeof kBytes];
    key.resize(width);
    return key;
}

TEST(BtreePageHeadSearch, HeadComparisonAgreesWithTheScan) {
    std::mt19937 random(4711);
    for (uint32_t width : {8u, 9u, 12u, 16u, 24u}) {
        const BtreeGeometry geometry{4, width, 1};  // 8 slots
        std::vector<uint8_t> bytes(geometry.PageSize());
        BtreePage page(bytes.data(), geometry);
        for (int round = 0; round < 300; ++round) {
            const uint32_t used = round % (geometry.Slots() + 1);
            std::set<std::string> keys;
            while (keys.size() < used) {
                std::string key = RandomKey(random, width);
                if (key.find_first_not_of(' ') != std::string::npos) keys.insert(key);
            }
            FillPage(page, keys);
            std::vector<std::string> searches;
            for (const std::string& key : keys) {
                searches.push_back(key);
                searches.push_back(key.substr(0, 8));
                searches.push_back(key.substr(0, 7));
                searches.push_back(key.substr(0, width - 1) + "\x01");
                searches.push_back(key + "A");
            }
            for (int i = 0; i < 16; ++i) searches.push_back(RandomKey(random, 8 + random() % (width + 2)));
            searches.push_back(std::string(width, ' '));
            searches.push_back(std::string(8, ' ') + "A");
            for (const std::string& key : searches) {
                const PageSearchResult expected = ScanPage(page, key);
                const PageSearchResult actual = SearchPage(page, key);
                ASSERT_EQ(actual.match, expected.match) << "width " << width << ", key \"" << key << "\"";
                ASSERT_EQ(actual.position, expected.position) << "width " << width << ", key \"" << key << "\"";
            }
        }
    }
}

TEST(BtreePageHeadSearch, KeyCountAgreesWithTheScanOnAnyPage) {
    std::mt19937 random(1729);
    for (uint32_t width : {1u, 2u, 8u, 24u}) {
        const BtreeGeometry geometry{3, width, 1};  // 6 slots
        std::vector<uint8_t> bytes(geometry.PageSize());
        BtreePage page(bytes.data(), geometry);
        for (int round = 0; round < 500; ++round) {
            // Entries in no order: used, empty, and keys that begin or end
            // with blanks, anywhere on the page.
            page.FillEmpty();
            for (uint32_t slot = 1; slot <= geometry.Slots(); ++slot) {
                std::string key(width, ' ');
                switch (random() % 4) {
                    case 0: break;  // empty
                    case 1: key[random() % width] = 'X'; break;
                    case 2: key[0] = 'X'; break;
                    default: key[width - 1] = 'X'; break;
                }
                BtreeEntry entry;
                entry.key = key;
                entry.rowRefs = {slot};
                page.WriteEntry(slot, entry);
            }
            ASSERT_EQ(page.KeyCount(), ScanKeyCount(page)) << "width " << width << ", round " << round;
        }
    }
}

}  // namespace
}  // namespace vn::engine
