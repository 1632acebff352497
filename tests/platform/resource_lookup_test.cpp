// Finding a module's resources: by name without regard to case, by number
// (MAKEINTRESOURCE and "#n"), the raw resource calls, string tables, menus
// loaded from resources, replaced tables and modules registered by name.
#include <win/windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The instance the fixture registers its table under. The tests use 0x0778, one higher, as a
// module without a table, so a lookup there has to fail even for names that kTable holds.
constexpr HINSTANCE kInstance = 0x0777;

// The comma after an id is optional: 1 and 200 have one, 65535 does not. 65535 is also the largest
// id that fits in 16 bits.
const char kStrings[] = "STRINGTABLE BEGIN 1, \"One\" 200, \"Two hundred\" 65535 \"Last\" END";
const char kMoreStrings[] = "STRINGTABLE BEGIN 2, \"Two\" END";
const char kMenu[] = "MainWindow_Menu MENU BEGIN POPUP \"&File\" BEGIN MENUITEM \"E&xit\", 101 END END";
// Both blocks stay open, so the table row can be found like any other, but turning its text into a
// menu fails.
const char kBrokenMenu[] = "Broken MENU BEGIN POPUP \"&File\" BEGIN";
// Five bytes of data, two of them not printable, and the terminating NUL that each row's size
// leaves out.
const char kData[] = "raw\x01\x02";

// The table carries no count; the all-null row ends it. Types and names can be small numbers
// packed into a pointer, plain text or "#n", and "#10" is the same type as RT_RCDATA. There are
// two RT_STRING rows so that a string lookup has to go past the first.
const PLATFORMRESOURCE kTable[] = {
    {RT_STRING, MAKEINTRESOURCE(1), kStrings, sizeof kStrings - 1},
    {RT_STRING, MAKEINTRESOURCE(2), kMoreStrings, sizeof kMoreStrings - 1},
    {RT_MENU, "MAINWINDOW_MENU", kMenu, sizeof kMenu - 1},
    {RT_MENU, "Broken", kBrokenMenu, sizeof kBrokenMenu - 1},
    {RT_RCDATA, MAKEINTRESOURCE(42), kData, sizeof kData - 1},
    {"#10", "Named Data", kData, 3},
    {nullptr, nullptr, nullptr, 0},
};

// This text has no name of its own; the resource gets its name from the table row alone.
const char kOtherMenu[] = "MENU BEGIN MENUITEM \"Other\", 9 END";
// Uses the same type and name as the menu in kTable with different contents, so a test can tell
// which table answered.
const PLATFORMRESOURCE kOtherTable[] = {
    {RT_MENU, "MAINWINDOW_MENU", kOtherMenu, sizeof kOtherMenu - 1},
    {nullptr, nullptr, nullptr, 0},
};

class ResourceLookup : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so the tests can rely on the table
    // being registered.
    void SetUp() override { ASSERT_TRUE(PlatformRegisterResources(kInstance, kTable)); }
    // A null table removes the registration, so nothing is left under kInstance for the next test.
    // The result is ignored because a test may already have removed the table itself.
    void TearDown() override { PlatformRegisterResources(kInstance, nullptr); }
};

// Reads by position because a popup has no command id to ask for. Text longer than 63 characters
// would be cut.
std::string MenuString(HMENU menu, UINT position) {
    char buffer[64];
    GetMenuString(menu, position, buffer, sizeof buffer, MF_BYPOSITION);
    return buffer;
}

TEST_F(ResourceLookup, NamesMatchWithoutCaseAndNumbersInBothForms) {
    HRSRC byName = FindResource(kInstance, "mainwindow_menu", RT_MENU);
    EXPECT_NE(byName, 0);
    EXPECT_EQ(FindResource(kInstance, "MainWindow_Menu", RT_MENU), byName) << "one handle per resource";
    // RT_MENU is number 4, so "#4" has to lead to the same handle.
    EXPECT_EQ(FindResource(kInstance, "MainWindow_Menu", "#4"), byName) << "a type as \"#n\"";
    HRSRC byNumber = FindResource(kInstance, MAKEINTRESOURCE(42), RT_RCDATA);
    EXPECT_NE(byNumber, 0);
    EXPECT_EQ(FindResource(kInstance, "#42", RT_RCDATA), byNumber);
    EXPECT_EQ(FindResource(kInstance, "named data", RT_RCDATA), FindResource(kInstance, "NAMED DATA", "#10"));

    EXPECT_EQ(FindResource(kInstance, "MainWindow_Menu", RT_DIALOG), 0) << "another type";
    EXPECT_EQ(FindResource(kInstance, MAKEINTRESOURCE(43), RT_RCDATA), 0);
    // A letter among the digits spoils the number: "#4x2" must not be read as 42.
    EXPECT_EQ(FindResource(kInstance, "#4x2", RT_RCDATA), 0);
    // One letter short of the real name, so a match on the beginning of a name is not enough.
    EXPECT_EQ(FindResource(kInstance, "MainWindow_Men", RT_MENU), 0);
    EXPECT_EQ(FindResource(0x0778, "MainWindow_Menu", RT_MENU), 0) << "another module";
    EXPECT_EQ(FindResource(kInstance, nullptr, RT_MENU), 0);
    EXPECT_EQ(FindResource(kInstance, "MainWindow_Menu", nullptr), 0);
}

TEST_F(ResourceLookup, LoadResourceCopiesTheDataIntoGlobalMemory) {
    HRSRC r = FindResource(kInstance, MAKEINTRESOURCE(42), RT_RCDATA);
    // "raw" and two more bytes make 5; the NUL of the literal is not part of the resource.
    EXPECT_EQ(SizeofResource(kInstance, r), sizeof kData - 1);
    HGLOBAL block = LoadResource(kInstance, r);
    ASSERT_NE(block, 0);
    const char* p = static_cast<const char*>(LockResource(block));
    ASSERT_NE(p, nullptr);
    // Compared by size, not as a string, since the resource data itself has no terminator.
    EXPECT_EQ(std::memcmp(p, kData, sizeof kData - 1), 0);
    GlobalUnlock(block);
    // FreeResource returns zero on success, so FALSE is the good outcome; the next line confirms
    // that the block is gone.
    EXPECT_FALSE(FreeResource(block));
    EXPECT_FALSE(PlatformGlobalIsValid(block));

    EXPECT_EQ(LoadResource(kInstance, 0), 0);
    EXPECT_EQ(LoadResource(kInstance, 0xBEEF), 0);
    EXPECT_EQ(LoadResource(0x0778, r), 0) << "a handle of another module";
    EXPECT_EQ(SizeofResource(kInstance, 0xBEEF), 0u);
}

TEST_F(ResourceLookup, StringsFromEveryTableOfTheModule) {
    char buffer[32];
    // The count returned leaves out the terminating NUL: "Two hundred" is 11.
    EXPECT_EQ(LoadString(kInstance, 200, buffer, sizeof buffer), 11);
    EXPECT_STREQ(buffer, "Two hundred");
    // Id 2 stands only in the second string table.
    EXPECT_EQ(LoadString(kInstance, 2, buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "Two");
    EXPECT_EQ(LoadString(kInstance, 65535, buffer, sizeof buffer), 4);
    // A size of 4 leaves room for three characters and the NUL, so "Two hundred" becomes "Two".
    EXPECT_EQ(LoadString(kInstance, 200, buffer, 4), 3) << "cut to the buffer";
    EXPECT_STREQ(buffer, "Two");
    // An unknown id also empties the buffer; otherwise the "Two" of the call before would still be
    // there.
    EXPECT_EQ(LoadString(kInstance, 3, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(LoadString(0x0778, 1, buffer, sizeof buffer), 0);
    EXPECT_EQ(LoadString(kInstance, 1, nullptr, 10), 0);
    EXPECT_EQ(LoadString(kInstance, 1, buffer, 0), 0);
}

TEST_F(ResourceLookup, MenusLoadFromResourcesAndFromTheirText) {
    HMENU menu = LoadMenu(kInstance, "mainwindow_menu");
    ASSERT_NE(menu, 0);
    ASSERT_EQ(GetMenuItemCount(menu), 1);
    EXPECT_EQ(MenuString(menu, 0), "&File");
    HMENU file = GetSubMenu(menu, 0);
    ASSERT_NE(file, 0);
    EXPECT_EQ(GetMenuItemID(file, 0), 101u);
    DestroyMenu(menu);

    testing::internal::CaptureStderr();
    // The same broken menu is loaded twice within one capture, to show that it fails both times
    // but prints its message just once.
    EXPECT_EQ(LoadMenu(kInstance, "Broken"), 0);
    EXPECT_EQ(LoadMenu(kInstance, "Broken"), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("resource MENU \"Broken\""), std::string::npos) << err;
    // Searches again from 10 characters after the first "Broken", which is past that six-letter
    // word, so only a second report could match.
    EXPECT_EQ(err.find("Broken", err.find("Broken") + 10), std::string::npos) << "reported once";

    // The same menu by the longer way: the locked resource is script text, and LoadMenuIndirect
    // parses it directly.
    HGLOBAL block = LoadResource(kInstance, FindResource(kInstance, "MainWindow_Menu", RT_MENU));
    HMENU indirect = LoadMenuIndirect(LockResource(block));
    ASSERT_NE(indirect, 0);
    EXPECT_EQ(GetMenuItemID(GetSubMenu(indirect, 0), 0), 101u);
    DestroyMenu(indirect);
    GlobalUnlock(block);
    FreeResource(block);
    EXPECT_EQ(LoadMenuIndirect(nullptr), 0);
    EXPECT_EQ(LoadMenuIndirect("MENU BEGIN MENUITEM"), 0);
    EXPECT_EQ(LoadMenuIndirect("a MENU BEGIN END b MENU BEGIN END"), 0) << "one statement only";
}

TEST_F(ResourceLookup, ARegisteredAgainTableReplacesTheOldOne) {
    HRSRC old = FindResource(kInstance, MAKEINTRESOURCE(42), RT_RCDATA);
    ASSERT_NE(old, 0);
    ASSERT_TRUE(PlatformRegisterResources(kInstance, kOtherTable));
    // The old handle belonged to number 42, which kOtherTable does not have.
    EXPECT_EQ(LoadResource(kInstance, old), 0) << "a handle into the old table finds nothing";
    HMENU menu = LoadMenu(kInstance, "MAINWINDOW_MENU");
    ASSERT_NE(menu, 0);
    // The name was in both tables, so "Other" shows that the menu came from the new one.
    EXPECT_EQ(MenuString(menu, 0), "Other");
    DestroyMenu(menu);
    ASSERT_TRUE(PlatformRegisterResources(kInstance, nullptr));
    EXPECT_EQ(LoadMenu(kInstance, "MAINWINDOW_MENU"), 0);
    // Instance 0 is refused even with a good table.
    EXPECT_FALSE(PlatformRegisterResources(0, kTable));
}

// The test only compares this function's identity and does not call it through the export.
int Answer() { return 17; }
const PLATFORMEXPORT kExports[] = {{"Answer", reinterpret_cast<PlatformProc>(Answer)}, {nullptr, nullptr}};

TEST(ResourceModules, AModuleKnownByNameGetsItsInstanceAndKeepsItsExports) {
    ASSERT_TRUE(PlatformRegisterModule("RESTEST.DLL", kExports));
    // Given in lower case and without ".DLL", the name still has to reach the module registered a
    // line earlier.
    HINSTANCE instance = PlatformRegisterModuleResources("restest", kTable);
    // Values below 32 are error codes by the LoadLibrary convention, so a real instance starts at
    // 32.
    ASSERT_GE(instance, 32);
    EXPECT_EQ(GetModuleHandle("RESTEST"), instance);
    EXPECT_EQ(GetProcAddress(instance, "Answer"), ProcId(Answer)) << "exports kept";
    char buffer[8];
    EXPECT_EQ(LoadString(instance, 1, buffer, sizeof buffer), 3);

    // No exports were registered under this name here, so the call has to make a new instance.
    HINSTANCE fresh = PlatformRegisterModuleResources("NEWRESMOD", kOtherTable);
    ASSERT_GE(fresh, 32);
    EXPECT_NE(fresh, instance);
    EXPECT_EQ(GetModuleHandle("newresmod.dll"), fresh);
    EXPECT_NE(FindResource(fresh, "MainWindow_Menu", RT_MENU), 0);
    EXPECT_EQ(PlatformRegisterModuleResources("", kTable), 0);
    EXPECT_EQ(PlatformRegisterModuleResources(nullptr, kTable), 0);
    // These instances are not covered by the ResourceLookup fixture, so their tables are removed
    // by hand.
    PlatformRegisterResources(instance, nullptr);
    PlatformRegisterResources(fresh, nullptr);
}

}  // namespace
