/* Catalogs from a C program through the public header only: define a
 * catalog, write it, load and open it, describe it, unload it. Returns 0
 * when every check holds; prints each failure. */
#include "c_api_support.h"

/* Reads through the host path, so it sees the file as it really lies on disk. A missing file gives
   -1, which also fails the "greater than" checks below. */
static long FileSize(const char* name) {
    char path[700];
    FILE* f = fopen(Host(name, path, sizeof path), "rb");
    long size;
    if (!f) return -1;
    fseek(f, 0, SEEK_END);
    size = ftell(f);
    fclose(f);
    return size;
}

int main(void) {
    char path[700];
    char text[256];
    UserHandle user;
    CatalogHandle catalog;
    TableDefHandle drink;
    TableDefHandle glass;
    FILE* schema;
    /* Files to remove at the end; rmdir succeeds only on an empty folder. */
    const char* names[] = {"capi.sc", "drink.dat", "glass.dat", "capi.txt"};
    size_t i;

    /* Set before the library is first called, so that any box shown from then on counts as a
       failure. */
    PlatformSetMessageBoxResponder(Responder);
    if (!MakeScratchFolder("/tmp/vn_c_catalog_XXXXXX")) return 1;

    user = DB_INIT("CApi", 0);
    CHECK(user != 0);
    CHECK(DB_SETWARNINGPROC(user, Warning) == 1);

    /* Definition. */
    catalog = DB_CREATECATALOG(user, "CAPI", Dos("capi.sc", path, sizeof path));
    CHECK(catalog != 0);
    drink = DB_DEFINETABLE(user, catalog, "Drink", "drink.dat", "drink", DB_FORMAT_VORN);
    CHECK(drink != 0);
    CHECK(DB_DEFINECOLUMN(user, drink, "Name", DB_CHARACTER, 30, 0, "", 1) == 1);
    CHECK(DB_DEFINECOLUMN(user, drink, "Glass", DB_CHARACTER, 10, 0, "", 2) == 1);
    CHECK(DB_DEFINECOLUMN(user, drink, "Price", DB_NUMERIC, 6, 2, "0", 3) == 1);
    CHECK(DB_DEFINECOLUMN(user, drink, "Made", DB_DATE, 0, 0, "", 4) == 1);
    CHECK(DB_DEFINEPK(user, drink, "Name") == 1);
    /* The foreign key names the Glass table before it is defined; the definition is expected to
       accept that. */
    CHECK(DB_DEFINEFK(user, drink, "Glass", "Glass", DB_FK_NULLS_ALLOWED) == 1);
    CHECK(DB_DEFINEINDEX(user, drink, "Price + Made") == 1);
    glass = DB_DEFINETABLE(user, catalog, "Glass", "glass.dat", "glass", DB_FORMAT_VORN);
    CHECK(glass != 0);
    /* Glass is left without a primary key on purpose, to provoke the refusal checked next. */
    CHECK(DB_DEFINECOLUMN(user, glass, "Glass", DB_CHARACTER, 10, 0, "", 1) == 1);

    /* A refused write names the table and keeps the definition. */
    CHECK(DB_WRITECATALOG(user, catalog) == 0);
    CHECK(strcmp(lastWarning,
                 "Table \"Glass\" does not have a Primary Key.\r\n"
                 "-----------------------------------------------\r\n"
                 "Error in \"DB_WriteCatalog\".") == 0);
    /* The same handles still work after the refused write, so adding the missing key is enough for
       the second attempt to succeed. */
    CHECK(DB_DEFINEPK(user, glass, "Glass") == 1);
    CHECK(DB_WRITECATALOG(user, catalog) == 1);
    CHECK(FileSize("capi.sc") > 118);
    /* The definition has ended. */
    warningCount = 0;
    /* The successful write ended the definition, so the table handle that worked above is now
       refused, with exactly one warning. */
    CHECK(DB_DEFINEINDEX(user, drink, "Name") == 0);
    CHECK(warningCount == 1 && strcmp(lastWarning, "Invalid table handle.") == 0);

    /* Load, open: the data files are made. */
    CHECK(DB_LOADCATALOG(user, "capi", Dos("capi.sc", path, sizeof path)) == 1);
    /* Catalog names match without regard to case: loaded as "capi", it is already there under
       "CAPI". */
    CHECK(DB_LOADCATALOG(user, "CAPI", Dos("capi.sc", path, sizeof path)) == 0);
    CHECK(strcmp(lastWarning, "Catalog \"CAPI\" is already loaded.") == 0);
    CHECK(DB_SETTABLEPATH(user, "glass", dosFolder) == 1);
    CHECK(DB_OPENCATALOG(user, "CAPI") == 1);
    CHECK(FileSize("drink.dat") > 10);
    CHECK(FileSize("glass.dat") > 10);
    /* The index path is expected to be refused now that the catalog is open, while the table path
       above was set before opening. */
    CHECK(DB_SETINDEXPATH(user, "Drink", dosFolder) == 0);

    /* The schema text. */
    CHECK(DB_WRITESCHEMATEXTFILE(user, "CAPI", Dos("capi.txt", path, sizeof path)) == 1);
    schema = fopen(Host("capi.txt", path, sizeof path), "rb");
    CHECK(schema != NULL);
    /* A file that did not open is already counted as a failure; reading it would crash the
       program. */
    if (schema) {
        CHECK(fgets(text, sizeof text, schema) != NULL);
        /* The heading spells the name as it was given on loading, although this call and the
           definition used "CAPI". */
        CHECK(strcmp(text, "Schema For Catalog \"capi\"\r\n") == 0);
        fclose(schema);
    }

    CHECK(DB_CLOSECATALOG(user, "CAPI") == 1);
    CHECK(DB_UNLOADCATALOG(user, "CAPI") == 1);
    /* Once unloaded, the catalog can no longer be opened by name, although its file is still on
       disk. */
    CHECK(DB_OPENCATALOG(user, "CAPI") == 0);
    CHECK(strcmp(lastWarning,
                 "Catalog \"CAPI\" has not been loaded.\r\n"
                 "-----------------------------------------------\r\n"
                 "Error in \"DB_OpenCatalog\".") == 0);
    DB_EXIT(user);

    /* Runs after DB_EXIT, so the session is over before its files go. The result of remove is
       ignored, as a failed run may not have made them all. */
    for (i = 0; i < sizeof names / sizeof names[0]; ++i) remove(Host(names[i], path, sizeof path));
    rmdir(hostFolder);
    return failures == 0 ? 0 : 1;
}
