// SearchPage halves over the page; these tests hold it to the entry-by-entry
// scan it stands for, on pages of every fill and on keys that are prefixes,
// blanks, high bytes and longer than the stored width.
#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/storage/btree_page.h"
#include "indexes/page_scan_support.h"

namespace vn::engine {
namespace {

std::string RandomText(std::mt19937& random, std::size_t length) {
    static const char kBytes[] = {' ', 'A', 'B', 'C', '\x7F', '\xFF'};
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += kBytes[random() % sizeof kBytes];
    return text;
}

TEST(BtreePageSearch, HalvingAgreesWithTheScan) {
    const BtreeGeometry geometry{3, 4, 1};  // 6 slots of 4-byte keys
    std::vector<uint8_t> bytes(geometry.PageSize());
    BtreePage page(bytes.data(), geometry);
    std::mt19937 random(20261220);
    for (int round = 0; round < 400; ++round) {
        // A page of n distinct, ascending, non-blank keys.
        const uint32_t used = round % (geometry.Slots() + 1);
        std::set<std::string> keys;
        while (keys.size() < used) {
            std::string key = RandomText(random, geometry.keyWidth);
            if (key.find_first_not_of(' ') != std::string::npos) keys.insert(key);
        }
        FillPage(page, keys);
        std::vector<std::string> searches(keys.begin(), keys.end());
        for (const std::string& key : keys) {
            searches.push_back(key.substr(0, 2));
            searches.push_back(key + "A");
        }
        for (int i = 0; i < 12; ++i) searches.push_back(RandomText(random, random() % 6));
        searches.push_back("");
        searches.push_back("    ");
        for (const std::string& key : searches) {
            const PageSearchResult expected = ScanPage(page, key);
            const PageSearchResult actual = SearchPage(page, key);
            ASSERT_EQ(actual.match, expected.match) << "key \"" << key << "\", " << used << " used";
            ASSERT_EQ(actual.position, expected.position)
                << "key \"" << key << "\", " << used << " used";
        }
    }
}

}  // namespace
}  // namespace vn::engine
