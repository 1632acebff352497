// Built-in modules: registration, LoadLibrary by any spelling, reference
// counts and GetProcAddress.
#include <win/kernel.h>
#include <win/platform.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The return values tell the tests which function was reached through a looked-up pointer.
int ExtDeviceMode() { return 90; }
int DeviceMode() { return 13; }

// The null pair ends the table. A name such as "#90" registers an ordinal, and one function may
// stand under both a name and an ordinal.
const PLATFORMEXPORT kTestDriver[] = {
    {"ExtDeviceMode", reinterpret_cast<PlatformProc>(ExtDeviceMode)},
    {"DeviceMode", reinterpret_cast<PlatformProc>(DeviceMode)},
    {"#90", reinterpret_cast<PlatformProc>(ExtDeviceMode)},
    {nullptr, nullptr},
};

// Lookup drops the drive and folder, ignores case and treats .DRV, .DLL, .EXE and no ending alike.
// An unknown ending such as .XYZ or a shortened name finds nothing. Results below 32 are errors,
// here 2.
TEST(Modules, LoadLibraryFindsABuiltInModuleByAnySpelling) {
    ASSERT_TRUE(PlatformRegisterModule("KTESTDRV.DRV", kTestDriver));
    const HINSTANCE module = LoadLibrary("KTESTDRV.DRV");
    ASSERT_GE(module, 32);
    for (const char* name : {"ktestdrv", "KTestDrv.drv", "ktestdrv.DLL", "KTESTDRV.exe",
                             "C:\\WINDOWS\\SYSTEM\\ktestdrv.drv", "/opt/drivers/KTESTDRV", "A:KTESTDRV"}) {
        EXPECT_EQ(LoadLibrary(name), module) << name;
        // Each successful load adds a reference, so it is dropped again here; the one from the
        // first load keeps the module loaded through the loop.
        FreeLibrary(module);
    }
    for (const char* name : {"KTESTDRV.XYZ", "KTESTDR", "NOSUCH.DLL", "", "C:\\"}) {
        EXPECT_EQ(LoadLibrary(name), 2) << name;
    }
    EXPECT_EQ(LoadLibrary(nullptr), 2);
    FreeLibrary(module);
}

TEST(Modules, GetProcAddressFindsExportsByTheirExactName) {
    ASSERT_TRUE(PlatformRegisterModule("KPROCS", kTestDriver));
    const HINSTANCE module = LoadLibrary("KPROCS.DLL");
    ASSERT_GE(module, 32);
    FARPROC proc = GetProcAddress(module, "ExtDeviceMode");
    ASSERT_NE(proc, 0u);
    EXPECT_EQ(proc, ProcId(ExtDeviceMode));
    EXPECT_EQ(ProcPointer<int (*)()>(proc)(), 90);
    EXPECT_EQ(ProcPointer<int (*)()>(GetProcAddress(module, "DeviceMode"))(), 13);

    EXPECT_EQ(GetProcAddress(module, "extdevicemode"), 0u) << "export names keep their case";
    EXPECT_EQ(GetProcAddress(module, "Missing"), 0u);
    EXPECT_EQ(GetProcAddress(module, nullptr), 0u);
    // The ordinal travels as a small number in the pointer argument itself. 90 is looked up as
    // "#90"; 13 has no such entry and gives 0, although DeviceMode returns 13.
    EXPECT_EQ(GetProcAddress(module, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(90))),
              ProcId(ExtDeviceMode))
        << "ordinal 90 is the export registered as \"#90\"";
    EXPECT_EQ(GetProcAddress(module, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(13))), 0u)
        << "an ordinal is never read as a text";
    EXPECT_EQ(GetProcAddress(0, "ExtDeviceMode"), 0u);
    EXPECT_EQ(GetProcAddress(2, "ExtDeviceMode"), 0u);
    FreeLibrary(module);
}

// The two loads bring the count to 2 and GetModuleHandle adds nothing, so the second FreeLibrary
// takes it to 0 and the handle stops resolving. The registration outlives that, which lets the
// final load succeed.
TEST(Modules, ReferencesAreCountedUntilTheLastFree) {
    ASSERT_TRUE(PlatformRegisterModule("KCOUNTED.DLL", kTestDriver));
    EXPECT_EQ(GetModuleHandle("KCOUNTED"), 0) << "registered but not loaded";
    const HINSTANCE module = LoadLibrary("kcounted");
    ASSERT_GE(module, 32);
    EXPECT_EQ(LoadLibrary("KCOUNTED.DLL"), module);
    EXPECT_EQ(GetModuleHandle("kcounted.dll"), module);

    FreeLibrary(module);
    EXPECT_EQ(GetModuleHandle("KCOUNTED"), module);
    EXPECT_NE(GetProcAddress(module, "DeviceMode"), 0u);
    FreeLibrary(module);
    EXPECT_EQ(GetModuleHandle("KCOUNTED"), 0);
    EXPECT_EQ(GetProcAddress(module, "DeviceMode"), 0u) << "a freed module gives no entries";
    FreeLibrary(module);  // one free too many: ignored
    FreeLibrary(12345);
    EXPECT_EQ(LoadLibrary("KCOUNTED"), module) << "a module keeps its handle";
    FreeLibrary(module);
}

TEST(Modules, RegistrationAndFileNames) {
    EXPECT_FALSE(PlatformRegisterModule(nullptr, kTestDriver));
    EXPECT_FALSE(PlatformRegisterModule("", kTestDriver));
    EXPECT_FALSE(PlatformRegisterModule("C:\\", kTestDriver));
    ASSERT_TRUE(PlatformRegisterModule("KNAMED.DRV", nullptr));
    const HINSTANCE module = LoadLibrary("KNAMED");
    ASSERT_GE(module, 32);
    EXPECT_EQ(GetProcAddress(module, "ExtDeviceMode"), 0u) << "no exports";
    // "knamed" and "KNAMED.DRV" name the same module, and the new exports reach the handle that is
    // already open. The file name stays as first registered, as the check below shows.
    ASSERT_TRUE(PlatformRegisterModule("knamed", kTestDriver)) << "registering again replaces the exports";
    EXPECT_EQ(LoadLibrary("KNAMED"), module);
    EXPECT_NE(GetProcAddress(module, "ExtDeviceMode"), 0u);

    char buffer[16] = "xxxxxxxxxxxxxxx";
    EXPECT_EQ(GetModuleFileName(module, buffer, sizeof buffer), 10);
    EXPECT_STREQ(buffer, "KNAMED.DRV");
    // Size 4 leaves room for 3 characters and the NUL.
    EXPECT_EQ(GetModuleFileName(module, buffer, 4), 3);
    EXPECT_STREQ(buffer, "KNA");
    EXPECT_EQ(GetModuleFileName(0, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(GetModuleFileName(module, nullptr, 10), 0);
    FreeLibrary(module);
    FreeLibrary(module);
}

}  // namespace
