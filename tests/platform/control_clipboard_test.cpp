// The program's clipboard: opening, ownership of the data handles, the
// owner's messages, delayed rendering and the format list.
#include "tests/platform/control_test_support.h"

using namespace controltest;

namespace {

using ClipboardTest = ControlTest;

// Makes a movable block holding the text and its closing zero, so "first" takes 6 bytes. The
// caller owns the block until SetClipboardData accepts it.
HGLOBAL Block(const char* text) {
    size_t n = std::strlen(text) + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(n));
    std::memcpy(GlobalLock(block), text, n);
    GlobalUnlock(block);
    return block;
}

TEST_F(ClipboardTest, DataNeedsTheClipboardOpenAndBelongsToItOnceGiven) {
    HGLOBAL first = Block("first");
    // A refused handle stays with the caller, so the same block can be offered again below.
    EXPECT_EQ(SetClipboardData(CF_TEXT, first), 0);  // not open
    ASSERT_TRUE(OpenClipboard(parent_));
    EXPECT_FALSE(OpenClipboard(parent_));  // one opener at a time
    EXPECT_EQ(GetOpenClipboardWindow(), parent_);
    // Emptying is what makes the window that opened the clipboard its owner; opening alone does
    // not.
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetClipboardOwner(), parent_);
    EXPECT_EQ(SetClipboardData(CF_TEXT, first), first);
    HGLOBAL second = Block("second");
    EXPECT_EQ(SetClipboardData(CF_TEXT, second), second);
    EXPECT_FALSE(PlatformGlobalIsValid(first));  // replaced data is freed
    EXPECT_EQ(GetClipboardData(CF_TEXT), second);
    // CF_TEXT is not converted into CF_OEMTEXT on request.
    EXPECT_EQ(GetClipboardData(CF_OEMTEXT), 0);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(GetClipboardData(CF_TEXT), 0);  // closed again
    // Asking whether a format is there needs no open clipboard, unlike fetching the data.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(ClipboardNow(), "second");
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_FALSE(PlatformGlobalIsValid(second));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

TEST_F(ClipboardTest, StaleHandlesAndWindowsAreRefused) {
    EXPECT_FALSE(OpenClipboard(0x7777));
    ASSERT_TRUE(OpenClipboard(0));
    HGLOBAL gone = Block("x");
    GlobalFree(gone);
    EXPECT_EQ(SetClipboardData(CF_TEXT, gone), 0);
    EXPECT_EQ(SetClipboardData(CF_BITMAP, 0x1234), 0);
    HGLOBAL kept = Block("y");
    // Format 0 is refused, so the block still belongs to the test and is freed by hand below.
    EXPECT_EQ(SetClipboardData(0, kept), 0);
    GlobalFree(kept);
    EmptyClipboard();
    CloseClipboard();
}

TEST_F(ClipboardTest, ThePreviousOwnerHearsWhenTheClipboardIsEmptied) {
    ASSERT_TRUE(OpenClipboard(parent_));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, Block("mine"));
    CloseClipboard();
    // Clearing the record here leaves just the messages caused by the second opener.
    g_parentMessages.clear();
    // Opening with no window means that emptying leaves the clipboard without an owner, as the
    // last check expects.
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(std::count(g_parentMessages.begin(), g_parentMessages.end(), WM_DESTROYCLIPBOARD), 1);
    EXPECT_EQ(GetClipboardOwner(), 0);
}

TEST_F(ClipboardTest, DelayedRenderingAsksTheOwnerWhenTheFormatIsWanted) {
    g_parentReaction = [](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_RENDERFORMAT) return std::nullopt;
        EXPECT_EQ(wParam, CF_TEXT);
        // The owner hands over the data without opening the clipboard, because the reader that
        // asked is holding it open.
        SetClipboardData(CF_TEXT, Block("rendered late"));
        return 0;
    };
    ASSERT_TRUE(OpenClipboard(parent_));
    EmptyClipboard();
    // A null handle is a promise to supply the format later. It already counts as present, which
    // is why two formats are reported below.
    SetClipboardData(CF_TEXT, 0);
    SetClipboardData(CF_OEMTEXT, Block("oem"));
    CloseClipboard();
    EXPECT_EQ(CountClipboardFormats(), 2);
    EXPECT_EQ(ClipboardNow(), "rendered late");
    ASSERT_TRUE(OpenClipboard(0));
    // The walk starts with 0, passes the last format returned each time and ends when 0 comes
    // back. The formats appear in the order they were set.
    EXPECT_EQ(EnumClipboardFormats(0), static_cast<UINT>(CF_TEXT));
    EXPECT_EQ(EnumClipboardFormats(CF_TEXT), static_cast<UINT>(CF_OEMTEXT));
    EXPECT_EQ(EnumClipboardFormats(CF_OEMTEXT), 0u);
    EmptyClipboard();
    CloseClipboard();
}

TEST_F(ClipboardTest, AnEditCopyIsReadByAnotherEdit) {
    HWND from = Make("EDIT", "Pink Lady", ES_AUTOHSCROLL, 1, 10, 10, 150, 22);
    HWND to = Make("EDIT", "", ES_AUTOHSCROLL, 2, 10, 40, 150, 22);
    // Positions 5 to 9 of "Pink Lady" are "Lady". The edit itself opens and empties the clipboard
    // while copying, which makes it the owner.
    SendMessage(from, EM_SETSEL, 0, MAKELPARAM(5, 9));
    SendMessage(from, WM_COPY, 0, 0);
    SendMessage(to, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(to), "Lady");
    EXPECT_EQ(GetClipboardOwner(), from);
    // A clipboard held open by someone else makes a paste do nothing.
    ASSERT_TRUE(OpenClipboard(parent_));
    // The paste cannot open the clipboard, so the text must stay as it was and not be doubled.
    SendMessage(to, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(to), "Lady");
    CloseClipboard();
}

}  // namespace
