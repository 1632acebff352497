// CheckBtree: the integrity check of an index file, used by the tests as an
// oracle after every change to a tree.
//
// It reads the file's bytes itself (not through the tree operations) and
// walks every page once from the root, proving:
// - the header is consistent (magic, column area, order, width, page size);
// - every page reached lies wholly inside the file, at a whole number of
//   pages into the page area, carries its own position as self reference,
//   is not marked deleted and is reached only once (no page twice, no loop);
// - used entries run from entry 1 without a gap; every other entry is empty
//   (blanks, right child 0, zero row references);
// - every page but the root holds d to 2d keys; the root 1 to 2d unless the
//   tree is empty (a leaf root with no keys);
// - leaves carry no children, inner pages a child beside every key, and all
//   leaves lie at the same depth;
// - the keys of an in-order walk of the whole tree ascend strictly;
// - the header's key count equals the keys found;
// - every page on the deleted-page chain lies inside the file, is marked
//   deleted, keeps its self reference, is no live page, and the chain does
//   not loop.
// Pages reached by neither (an old root left behind by a collapse) are not
// problems.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vn::engine {

struct SessionRecord;
class FileRecord;

// The problems found, one text each; empty when the file is sound. At most
// 100 are listed.
std::vector<std::string> CheckBtreeImage(std::string_view fileBytes);
// The same on a file through the file layer (so a transaction's pending
// writes are seen); the file is opened for the check when it is not open. A
// read that fails leaves the file layer's message in the session's error
// text as well.
std::vector<std::string> CheckBtree(SessionRecord& session, FileRecord& file);

}  // namespace vn::engine
