// LinkList: walks in both directions, removal while walking, fatal misuse.
#include <gtest/gtest.h>
#include <win/platform.h>
#include <win/user.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/lib1_strings.h"
#include "common/link_list.h"

namespace vn {
namespace {

// The list stores bare pointers, so the tests tell items apart by address; each element's value
// equals its index.
int items[8] = {0, 1, 2, 3, 4, 5, 6, 7};

using Seq = std::vector<int>;

void* Item(int i) { return &items[i]; }

// Pointer distance from the start of the array gives the index, so p must point into items. Null
// becomes -1, which no real item has.
int Index(void* p) { return p ? static_cast<int>(static_cast<int*>(p) - items) : -1; }

void Fill(LinkList& list, const Seq& values) {
    for (int v : values) EXPECT_TRUE(list.Append(Item(v)));
}

// Starts with First, so it discards whatever position an earlier walk had. Null ends the loop, so
// a list holding a null item can't be read this way.
std::vector<int> Forward(LinkList& list) {
    std::vector<int> seen;
    for (void* p = list.First(); p; p = list.Next()) seen.push_back(Index(p));
    return seen;
}

std::vector<int> Backward(LinkList& list) {
    std::vector<int> seen;
    for (void* p = list.Last(); p; p = list.Previous()) seen.push_back(Index(p));
    return seen;
}

TEST(LinkListTest, WalksForwardAndBackward) {
    LinkList list;
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.Last(), nullptr);
    EXPECT_EQ(list.Next(), nullptr);
    Fill(list, {1, 2, 3});
    EXPECT_EQ(list.Count(), 3u);
    EXPECT_EQ(Forward(list), (Seq{1, 2, 3}));
    EXPECT_EQ(Backward(list), (Seq{3, 2, 1}));
    // Backward has just run off the front, so there is no current item to step from.
    EXPECT_EQ(list.Next(), nullptr);  // a finished walk stays finished
}

TEST(LinkListTest, AWalkMayTurnAround) {
    LinkList list;
    Fill(list, {1, 2, 3});
    EXPECT_EQ(Index(list.First()), 1);
    EXPECT_EQ(Index(list.Next()), 2);
    EXPECT_EQ(Index(list.Previous()), 1);
    EXPECT_EQ(list.Previous(), nullptr);
}

TEST(LinkListTest, RemovingWhileWalkingVisitsEveryRemainingItemOnce) {
    // One walk with a removal in it: the values visited, in order, and what the list holds
    // afterwards.
    struct Case {
        Seq start;
        int removeAt;  // value whose visit removes it
        Seq forwardVisits;
        Seq left;
    };
    const Case cases[] = {
        {{1, 2, 3}, 1, {1, 2, 3}, {2, 3}},
        {{1, 2, 3}, 2, {1, 2, 3}, {1, 3}},
        // The last item: the walk starts again from the first.
        {{1, 2, 3}, 3, {1, 2, 3, 1, 2}, {1, 2}},
        {{4}, 4, {4}, {}},
    };
    for (const Case& c : cases) {
        LinkList list;
        Fill(list, c.start);
        Seq visits;
        for (void* p = list.First(); p; p = list.Next()) {
            visits.push_back(Index(p));
            // The current item goes before the loop calls Next, so the list has to remember where
            // to continue. Removing 1 from 1, 2, 3 makes Next give 2, neither skipping nor
            // repeating an item.
            if (Index(p) == c.removeAt) list.Remove(p);
        }
        EXPECT_EQ(visits, c.forwardVisits) << c.removeAt;
        EXPECT_EQ(Forward(list), c.left) << c.removeAt;
        EXPECT_EQ(list.Count(), c.left.size());
    }
}

TEST(LinkListTest, RemovingWhileWalkingBackwardMovesToThePreviousItem) {
    LinkList list;
    Fill(list, {1, 2, 3});
    Seq visits;
    for (void* p = list.Last(); p; p = list.Previous()) {
        visits.push_back(Index(p));
        if (Index(p) == 2) list.Remove(p);
    }
    EXPECT_EQ(visits, (Seq{3, 2, 1}));
    EXPECT_EQ(Backward(list), (Seq{3, 1}));

    LinkList other;
    Fill(other, {1, 2, 3});
    visits.clear();
    for (void* p = other.Last(); p; p = other.Previous()) {
        visits.push_back(Index(p));
        if (Index(p) == 1) other.Remove(p);  // the first: restart from the last
    }
    // Once 1 is gone, Previous gives 3 and then 2 a second time; 1 isn't met again, so that second
    // round ends normally.
    EXPECT_EQ(visits, (Seq{3, 2, 1, 3, 2}));
}

TEST(LinkListTest, DrainingInAWalkEmptiesTheList) {
    LinkList list;
    Fill(list, {1, 2, 3, 4});
    int visits = 0;
    for (void* p = list.First(); p; p = list.Next()) {
        ++visits;
        // The item removed is at that moment the first, so Next has to give the new first one;
        // removing 4 leaves nothing and ends the walk after four visits.
        list.Remove(p);
    }
    EXPECT_EQ(visits, 4);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.First(), nullptr);
}

TEST(LinkListTest, RemovingAnItemOutsideTheWalkLeavesTheWalkAlone) {
    LinkList list;
    Fill(list, {1, 2, 3, 4});
    EXPECT_EQ(Index(list.First()), 1);
    EXPECT_EQ(Index(list.Next()), 2);
    // The walk stands on 2 while both its neighbours are removed. Next must then reach 4, which
    // shows that the links were repaired around the current item.
    list.Remove(Item(3));
    list.Remove(Item(1));
    EXPECT_EQ(Index(list.Next()), 4);
    EXPECT_EQ(Forward(list), (Seq{2, 4}));
    EXPECT_EQ(Backward(list), (Seq{4, 2}));
}

TEST(LinkListTest, RemoveTakesTheFirstNodeHoldingTheItem) {
    LinkList list;
    // The same pointer is stored twice. One Remove takes the front one, so 5, 6, 5 becomes 6, 5
    // and not 6 or 5, 6.
    Fill(list, {5, 6, 5});
    list.Remove(Item(5));
    EXPECT_EQ(Forward(list), (Seq{6, 5}));
}

TEST(LinkListTest, RemoveFirstAndRemoveAll) {
    LinkList list;
    // On an empty list RemoveFirst returns null, whereas Remove ends the program, as a death test
    // below shows.
    EXPECT_EQ(list.RemoveFirst(), nullptr);
    Fill(list, {1, 2, 3});
    EXPECT_EQ(Index(list.RemoveFirst()), 1);
    EXPECT_EQ(Forward(list), (Seq{2, 3}));
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.Last(), nullptr);
    // A list emptied by RemoveAll must accept new items, and the walk must find them.
    Fill(list, {7});
    EXPECT_EQ(Forward(list), (Seq{7}));
    list.Init();
    EXPECT_EQ(list.Count(), 0u);
}

// ---- Fatal misuse ---------------------------------------------------------

// In the dying child: says on standard error whether the box was the list
// error box.
int ReportBox(HWND, const char* text, const char* caption, UINT style) {
    // The text must be number 55, the caption present but empty, and the style exactly these two
    // flags; a null text or caption counts as unexpected.
    bool listError = text && Lib1String(55) == text && caption && *caption == '\0' &&
                     style == (MB_TASKMODAL | MB_ICONHAND);
    std::fprintf(stderr, listError ? "LIST ERROR BOX\n" : "UNEXPECTED BOX\n");
    // Answers as if OK had been pressed, so the code that showed the box carries on to the exit
    // with code 3 that the tests expect.
    return IDOK;
}

TEST(LinkListDeathTest, RemovingAnItemNotInTheListEndsTheProgram) {
    // The threadsafe style runs the test program anew for the child process. GoogleTest restores
    // its flags after each test, so every death test sets this one again.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The responder is installed inside the statement, so it takes effect in the child, whose
    // standard error is matched against the expected line.
    EXPECT_EXIT(
        {
            PlatformSetMessageBoxResponder(ReportBox);
            LinkList list;
            list.Append(Item(1));
            list.Remove(Item(2));
        },
        ::testing::ExitedWithCode(3), "LIST ERROR BOX");
}

TEST(LinkListDeathTest, RemovingFromAnEmptyListEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PlatformSetMessageBoxResponder(ReportBox);
            LinkList list;
            list.Remove(nullptr);
        },
        ::testing::ExitedWithCode(3), "LIST ERROR BOX");
}

// Append takes the null without complaint; the walk is what fails on it, since a null result would
// look just like the end of the list.
TEST(LinkListDeathTest, MeetingANullItemOnAWalkEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PlatformSetMessageBoxResponder(ReportBox);
            LinkList list;
            list.Append(Item(1));
            list.Append(nullptr);
            list.First();
            list.Next();
        },
        ::testing::ExitedWithCode(3), "LIST ERROR BOX");
}

}  // namespace
}  // namespace vn
