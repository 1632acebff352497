// Window classes: registration rules, lookup, class words and longs.
#include "tests/platform/user_test_support.h"

#include <cstring>

using namespace usertest;

namespace {

// Answers WM_USER with 77, where the tests expect 0 from RecordingProc, so one message tells which
// procedure a window got.
LRESULT OtherProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) return 77;
    return DefWindowProc(window, message, wParam, lParam);
}

// Fields that are not set here are zero, so a test changes only what it is about. The name is kept
// as a pointer and must live as long as the description is in use.
WNDCLASS ClassOf(const char* name, HINSTANCE instance, WNDPROC proc = RecordingProc) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.lpszClassName = name;
    return wc;
}

using ClassTest = UserTest;

TEST_F(ClassTest, RefusesInvalidDescriptions) {
    // Must outlive tooLong, which points into it.
    std::string longName(300, 'x');
    struct Case {
        const char* what;
        // Held by value: each case copies its description when the list in the loop is built, so
        // the extra sizes below have to be set before that.
        WNDCLASS wc;
    };
    WNDCLASS noProc = ClassOf("NoProc", kInstance, nullptr);
    WNDCLASS noName = ClassOf(nullptr, kInstance);
    WNDCLASS emptyName = ClassOf("", kInstance);
    WNDCLASS tooLong = ClassOf(longName.c_str(), kInstance);
    WNDCLASS negativeWnd = ClassOf("NegWnd", kInstance);
    negativeWnd.cbWndExtra = -2;
    WNDCLASS negativeCls = ClassOf("NegCls", kInstance);
    negativeCls.cbClsExtra = -1;
    for (const Case& c : {Case{"no procedure", noProc}, Case{"no name", noName},
                          Case{"empty name", emptyName}, Case{"name too long", tooLong},
                          Case{"negative window extra", negativeWnd},
                          Case{"negative class extra", negativeCls}}) {
        EXPECT_EQ(RegisterClass(&c.wc), 0) << c.what;
    }
    EXPECT_EQ(RegisterClass(nullptr), 0);
}

TEST_F(ClassTest, NameIsTakenOncePerInstanceWithoutRegardToCase) {
    // Differs only in case from the name kInstance already holds, so it counts as the same one.
    WNDCLASS again = ClassOf("usertestWINDOW", kInstance);
    EXPECT_EQ(RegisterClass(&again), 0);

    // Another instance may use the name; the name keeps its atom.
    WNDCLASS other = ClassOf("USERTESTWINDOW", kInstance + 1, OtherProc);
    ATOM otherAtom = RegisterClass(&other);
    ASSERT_NE(otherAtom, 0);
    HWND mine = Make(WS_POPUP);
    ASSERT_NE(mine, 0);
    // The window belongs to the class of kInstance, yet its atom equals the one just returned: the
    // atom goes with the name, not with the registration.
    EXPECT_EQ(GetClassWord(mine, GCW_ATOM), otherAtom);
    // Both instances have a class of this name; the instance argument decides which one the window
    // gets.
    HWND theirs = CreateWindow("UserTestWindow", "", WS_POPUP, 0, 0, 10, 10, 0, 0,
                               kInstance + 1, nullptr);
    ASSERT_NE(theirs, 0);
    EXPECT_EQ(SendMessage(theirs, WM_USER, 0, 0), 77);
    EXPECT_EQ(SendMessage(mine, WM_USER, 0, 0), 0);
    // Has to come before UnregisterClass, which fails while a window of the class exists.
    DestroyWindow(theirs);
    EXPECT_TRUE(UnregisterClass("UserTestWindow", kInstance + 1));
}

TEST_F(ClassTest, UnregisterWaitsForTheLastWindow) {
    WNDCLASS wc = ClassOf("Transient", kInstance);
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND w = CreateWindow("Transient", "", WS_POPUP, 0, 0, 10, 10, 0, 0, kInstance, nullptr);
    ASSERT_NE(w, 0);
    // The class must survive this refused call, since the same call succeeds once the window is
    // gone.
    EXPECT_FALSE(UnregisterClass("Transient", kInstance));
    EXPECT_FALSE(UnregisterClass("Transient", kInstance + 5));  // not that instance's
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClass("transient", kInstance));
    EXPECT_FALSE(UnregisterClass("Transient", kInstance));
    EXPECT_EQ(CreateWindow("Transient", "", WS_POPUP, 0, 0, 10, 10, 0, 0, kInstance, nullptr), 0);
    EXPECT_FALSE(UnregisterClass(nullptr, kInstance));
}

TEST_F(ClassTest, GlobalClassesServeEveryInstanceLocalOnesOnlyTheirOwn) {
    WNDCLASS global = ClassOf("SharedGlobal", kInstance + 7, OtherProc);
    global.style = CS_GLOBALCLASS;
    ASSERT_NE(RegisterClass(&global), 0);
    WNDCLASS info{};
    // Asked for from an instance that registered nothing here, so only the global style can make
    // the class visible.
    EXPECT_TRUE(GetClassInfo(kInstance + 9, "sharedglobal", &info));
    EXPECT_EQ(info.lpfnWndProc, &OtherProc);
    // The counterexample: this class is local to kInstance, so another instance does not see it.
    EXPECT_FALSE(GetClassInfo(kInstance + 9, kClassName, &info));

    // A second global class of that name is refused; a local one shadows
    // the global class for its instance.
    WNDCLASS secondGlobal = ClassOf("SharedGlobal", kInstance + 8);
    secondGlobal.style = CS_GLOBALCLASS;
    EXPECT_EQ(RegisterClass(&secondGlobal), 0);
    WNDCLASS local = ClassOf("SharedGlobal", kInstance);
    ASSERT_NE(RegisterClass(&local), 0);
    EXPECT_TRUE(GetClassInfo(kInstance, "SharedGlobal", &info));
    EXPECT_EQ(info.lpfnWndProc, &RecordingProc);

    // Each call names the instance that registered the class, which keeps the local and the global
    // class of the same name apart.
    EXPECT_TRUE(UnregisterClass("SharedGlobal", kInstance));
    EXPECT_TRUE(UnregisterClass("SharedGlobal", kInstance + 7));
}

TEST_F(ClassTest, ClassInfoAndNameReportTheRegistration) {
    WNDCLASS wc = ClassOf("Described", kInstance);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.cbClsExtra = 6;
    wc.cbWndExtra = 10;
    wc.hIcon = LoadIcon(0, IDI_APPLICATION);
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    // Windows takes a system colour index plus one as a background brush; the one is added so that
    // colour 0 differs from no brush.
    wc.hbrBackground = COLOR_WINDOW + 1;
    wc.lpszMenuName = "DESCRIBED_MENU";
    ASSERT_NE(RegisterClass(&wc), 0);

    WNDCLASS info{};
    ASSERT_TRUE(GetClassInfo(kInstance, "DESCRIBED", &info));
    EXPECT_EQ(info.style, wc.style);
    EXPECT_EQ(info.lpfnWndProc, &RecordingProc);
    EXPECT_EQ(info.cbClsExtra, 6);
    EXPECT_EQ(info.cbWndExtra, 10);
    EXPECT_EQ(info.hInstance, kInstance);
    EXPECT_EQ(info.hIcon, wc.hIcon);
    EXPECT_EQ(info.hCursor, wc.hCursor);
    EXPECT_EQ(info.hbrBackground, wc.hbrBackground);
    EXPECT_STREQ(info.lpszMenuName, "DESCRIBED_MENU");
    EXPECT_STREQ(info.lpszClassName, "Described");
    EXPECT_FALSE(GetClassInfo(kInstance, "Nothing Like It", &info));
    EXPECT_FALSE(GetClassInfo(kInstance, "Described", nullptr));

    // Created with a lower-case name, so that GetClassName below can show which spelling it
    // reports.
    HWND w = CreateWindow("described", "", WS_POPUP, 0, 0, 10, 10, 0, 0, kInstance, nullptr);
    ASSERT_NE(w, 0);
    // Six bytes hold five characters and the NUL; the question marks make sure that the text
    // compared was written by the call.
    char name[6] = "?????";
    EXPECT_EQ(GetClassName(w, name, sizeof name), 5);
    EXPECT_STREQ(name, "Descr");  // the registered spelling, cut to the buffer
    EXPECT_EQ(GetClassName(w, name, 0), 0);
    EXPECT_EQ(GetClassName(0x4321, name, sizeof name), 0);
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClass("Described", kInstance));
}

TEST_F(ClassTest, ClassWordsAndExtraBytesAreBoundsChecked) {
    WNDCLASS wc = ClassOf("Worded", kInstance);
    wc.style = CS_DBLCLKS;
    // Six bytes hold words at offsets 0 to 4 and longs at offsets 0 to 2; the accesses below test
    // both edges.
    wc.cbClsExtra = 6;
    wc.cbWndExtra = 4;
    wc.hbrBackground = COLOR_BTNFACE + 1;
    ATOM atom = RegisterClass(&wc);
    ASSERT_NE(atom, 0);
    HWND w = CreateWindow("Worded", "", WS_POPUP, 0, 0, 10, 10, 0, 0, kInstance, nullptr);
    ASSERT_NE(w, 0);

    EXPECT_EQ(GetClassWord(w, GCW_ATOM), atom);
    EXPECT_EQ(GetClassWord(w, GCW_STYLE), CS_DBLCLKS);
    EXPECT_EQ(GetClassWord(w, GCW_CBCLSEXTRA), 6);
    EXPECT_EQ(GetClassWord(w, GCW_CBWNDEXTRA), 4);
    EXPECT_EQ(GetClassWord(w, GCW_HMODULE), kInstance);
    // The setter returns the value it replaces, and the next line reads the new one back.
    EXPECT_EQ(SetClassWord(w, GCW_HBRBACKGROUND, COLOR_WINDOW + 1), COLOR_BTNFACE + 1);
    EXPECT_EQ(GetClassWord(w, GCW_HBRBACKGROUND), COLOR_WINDOW + 1);
    EXPECT_EQ(SetClassWord(w, GCW_CBWNDEXTRA, 100), 0);  // fixed at registration
    EXPECT_EQ(GetClassWord(w, GCW_CBWNDEXTRA), 4);

    // The result 0 is the old content: extra bytes start out as zero.
    EXPECT_EQ(SetClassWord(w, 4, 0xBEEF), 0);
    EXPECT_EQ(GetClassWord(w, 4), 0xBEEF);
    // Stored as the bytes 44 33 22 11 at offsets 0 to 3, just below the word at 4.
    EXPECT_EQ(SetClassLong(w, 0, 0x11223344), 0);
    EXPECT_EQ(GetClassLong(w, 0), 0x11223344);
    EXPECT_EQ(GetClassWord(w, 0), 0x3344);  // little-endian bytes
    // Values that would reach past the sixth byte read 0 and change nothing.
    EXPECT_EQ(SetClassWord(w, 5, 0x1234), 0);
    // A long at 3 would need bytes 3 to 6, and the last one is 5.
    EXPECT_EQ(SetClassLong(w, 3, 0x55667788), 0);
    EXPECT_EQ(GetClassLong(w, 3), 0);
    // Bytes 2 to 5 are 22 11 EF BE, which read as 0xBEEF1122. This also proves that the two
    // refused writes left no part of their values behind. The cast is needed because the value
    // does not fit a positive LONG.
    EXPECT_EQ(GetClassLong(w, 2), static_cast<LONG>(0xBEEF1122));
    EXPECT_EQ(GetClassWord(w, -3), 0);
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClass("Worded", kInstance));
}

TEST_F(ClassTest, ClassProcedureChangesServeNewWindowsOnly) {
    HWND before = Make(WS_POPUP);
    ASSERT_NE(before, 0);
    // Kept so that the last line can put the class back. Procedures are handled as ids from
    // ProcId, which fit in a LONG.
    LONG original = GetClassLong(before, GCL_WNDPROC);
    EXPECT_EQ(original, static_cast<LONG>(ProcId(&RecordingProc)));
    EXPECT_EQ(SetClassLong(before, GCL_WNDPROC, 0x7FFFFFF0), 0);  // unknown id refused
    // Returning the original shows that the refused id before it was not stored.
    EXPECT_EQ(SetClassLong(before, GCL_WNDPROC, static_cast<LONG>(ProcId(&OtherProc))), original);
    HWND after = Make(WS_POPUP);
    ASSERT_NE(after, 0);
    // A window takes its procedure from the class when it is created: the new one answers 77,
    // while the older one still answers 0.
    EXPECT_EQ(SendMessage(after, WM_USER, 0, 0), 77);
    EXPECT_EQ(SendMessage(before, WM_USER, 0, 0), 0);
    // Windows made from this class later get RecordingProc again.
    SetClassLong(before, GCL_WNDPROC, original);
}

TEST_F(ClassTest, AnAtomNamesItsClass) {
    HWND w = Make(WS_POPUP, 0, 0, 10, 10, 0, 0, 0, "By Atom");
    ASSERT_NE(w, 0);
    ATOM atom = GetClassWord(w, GCW_ATOM);
    // Packs the atom into the name pointer, so it can stand wherever a class name is expected.
    LPCSTR byAtom = MAKEINTRESOURCE(atom);
    HWND second = CreateWindow(byAtom, "", WS_POPUP, 0, 0, 10, 10, 0, 0, kInstance, nullptr);
    ASSERT_NE(second, 0);
    // This window was created directly and not through Make, so it is put on the fixture's list
    // here.
    created_.push_back(second);
    char name[32];
    GetClassName(second, name, sizeof name);
    EXPECT_STREQ(name, kClassName);
    // Both windows have this class, but the second has an empty title; the title matches without
    // regard to case.
    EXPECT_EQ(FindWindow(byAtom, "by atom"), w);
    // Atoms for names start at 0xC000, so 0xFFF0 is in the right range but names no class, and
    // creation fails.
    EXPECT_EQ(CreateWindow(MAKEINTRESOURCE(0xC000 + 0x3FF0), "", WS_POPUP, 0, 0, 1, 1, 0, 0,
                           kInstance, nullptr),
              0);
}

}  // namespace
