/* What the C programs of the public-interface tests share: the CHECK macro
 * and its failure count, a warning callback that keeps the last text, a
 * responder that counts every message box as a failure, and a scratch folder
 * named both as a host path and as a DOS path. Each program includes it
 * once. */
#ifndef VN_TESTS_C_API_SUPPORT_H
#define VN_TESTS_C_API_SUPPORT_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <vn/vnrdbms.h>
#include <win/platform.h>
#include <win/user.h>

static int failures = 0;

#define CHECK(cond)                                                            \
    do {                                                                       \
        if (!(cond)) {                                                         \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                        \
        }                                                                      \
    } while (0)

static char lastWarning[4096];
static int warningCount = 0;

static void Warning(const char* text) {
    ++warningCount;
    snprintf(lastWarning, sizeof lastWarning, "%s", text ? text : "");
}

static int Responder(HWND owner, const char* text, const char* caption, UINT style) {
    (void)owner;
    (void)style;
    fprintf(stderr, "unexpected box \"%s\": %s\n", caption ? caption : "", text ? text : "");
    ++failures;
    return IDOK;
}

static char hostFolder[512];
static char dosFolder[600];

/* Makes a fresh folder from a mkdtemp pattern; its DOS form is
 * "C:\tmp\...\". 0 when it cannot be made. */
static int MakeScratchFolder(const char* pattern) {
    size_t i;
    snprintf(hostFolder, sizeof hostFolder, "%s", pattern);
    if (!mkdtemp(hostFolder)) return 0;
    snprintf(dosFolder, sizeof dosFolder, "C:%s\\", hostFolder);
    for (i = 0; dosFolder[i]; ++i)
        if (dosFolder[i] == '/') dosFolder[i] = '\\';
    return 1;
}

/* The DOS path of a file in the scratch folder. */
static const char* Dos(const char* name, char* out, size_t size) {
    snprintf(out, size, "%s%s", dosFolder, name);
    return out;
}

static const char* Host(const char* name, char* out, size_t size) {
    snprintf(out, size, "%s/%s", hostFolder, name);
    return out;
}

#endif
