/* Cursors from a C program through the public header only: rows written
 * into a data file by hand, an index rebuilt when the table opens, moves in
 * file and index order, the getters and row references. Returns 0 when
 * every check holds; prints each failure. */
#include "c_api_support.h"

/* Row: status, Name (10), Price (6), Num (5). */
static void AppendRow(char status, const char* name, double price, int num) {
    char path[700];
    char row[64];
    /* Append mode adds each row behind the ones already in the file, and binary mode keeps the
       bytes as they are, which the fixed row length depends on. */
    FILE* f = fopen(Host("bar.dat", path, sizeof path), "ab");
    CHECK(f != NULL);
    if (!f) return;
    /* The name is padded or cut to 10 characters, so a row is 1 + 10 + 6 + 5 = 22 characters. A
       price from 1000.00 up or a number above 99999 would widen its field and fail the length
       check below. */
    snprintf(row, sizeof row, "%c%-10.10s%6.2f%5d", status, name, price, num);
    CHECK(strlen(row) == 22);
    /* Exactly 22 bytes go out, so the terminating null stays behind. */
    fwrite(row, 1, 22, f);
    fclose(f);
}

static int Exists(const char* name) {
    char path[700];
    return access(Host(name, path, sizeof path), F_OK) == 0;
}

int main(void) {
    char path[700];
    char text[256];
    char ref[16];
    UserHandle user;
    CatalogHandle catalog;
    TableDefHandle bar;
    TableHandle table;
    uint8_t found = 0;
    int16_t found16 = 0;
    int16_t length = 0;
    int32_t count = 0;
    int32_t number = 0;
    uint8_t real[6];
    static const uint8_t kTwelveFifty[6] = {0x84, 0, 0, 0, 0, 0x48};
    const char* names[] = {"capi.sc", "bar.dat", "bar.001", "bar.002"};
    size_t i;

    PlatformSetMessageBoxResponder(Responder);
    if (!MakeScratchFolder("/tmp/vn_c_cursor_XXXXXX")) return 1;

    user = DB_INIT("CCursor", 0);
    CHECK(user != 0);
    CHECK(DB_SETWARNINGPROC(user, Warning) == 1);
    catalog = DB_CREATECATALOG(user, "CAPI", Dos("capi.sc", path, sizeof path));
    bar = DB_DEFINETABLE(user, catalog, "Bar", "bar.dat", "bar", DB_FORMAT_VORN);
    CHECK(bar != 0);
    CHECK(DB_DEFINECOLUMN(user, bar, "Name", DB_CHARACTER, 10, 0, "", 1) == 1);
    CHECK(DB_DEFINECOLUMN(user, bar, "Price", DB_NUMERIC, 6, 2, "", 2) == 1);
    CHECK(DB_DEFINECOLUMN(user, bar, "Num", DB_AUTOKEY, 5, 0, "", 3) == 1);
    CHECK(DB_DEFINEPK(user, bar, "Num") == 1);
    CHECK(DB_DEFINEINDEX(user, bar, "Name") == 1);
    /* The definitions go out to capi.sc and are loaded from it again, so the table opened below
       rests on the stored catalog. */
    CHECK(DB_WRITECATALOG(user, catalog) == 1);
    CHECK(DB_LOADCATALOG(user, "CAPI", Dos("capi.sc", path, sizeof path)) == 1);
    CHECK(DB_OPENCATALOG(user, "CAPI") == 1);

    /* Rows by hand; the index files go, to be rebuilt at the open. */
    AppendRow(' ', "Stout", 4.0, 1);
    /* The asterisk in the status place marks the row as deleted. */
    AppendRow('*', "Porter", 3.0, 2);
    AppendRow(' ', "Ale", 12.5, 3);
    /* The index file is there before the removal, so finding it again later proves that the open
       made it. */
    CHECK(Exists("bar.002"));
    remove(Host("bar.001", path, sizeof path));
    remove(Host("bar.002", path, sizeof path));

    table = DB_OPENTABLE(user, "bar");
    CHECK(table != 0);
    CHECK(Exists("bar.001") && Exists("bar.002"));

    /* File order steps over the deleted row. */
    CHECK(DB_GETFIRSTROW(user, table, &found) == 1 && found == 1);
    /* Text comes back padded to the column's width: five letters and five blanks. */
    CHECK(DB_GETTEXT(user, table, "Name", text) == 1 && strcmp(text, "Stout     ") == 0);
    CHECK(DB_GETNEXTROW_C(user, table, &found16) == 1 && found16 == 1);
    /* A column may be named with its table in front and in another letter case. */
    CHECK(DB_GETTEXT(user, table, "bar.name", text) == 1 && strcmp(text, "Ale       ") == 0);
    /* Running off the end is no error: the call still returns 1 and found tells that there was no
       row. */
    CHECK(DB_GETNEXTROW(user, table, &found) == 1 && found == 0);

    /* Index order. */
    CHECK(DB_SETORDER(user, table, "Name") == 1);
    /* Ale was appended last but sorts before Stout, so the first row now differs from file order. */
    CHECK(DB_GETFIRSTROW(user, table, &found) == 1 && found == 1);
    /* Columns count from 1, so position 1 is Name. */
    CHECK(DB_GETTEXT_POS(user, table, 1, text) == 1 && strcmp(text, "Ale       ") == 0);
    CHECK(DB_GETREAL(user, table, "Price", real) == 1 && memcmp(real, kTwelveFifty, 6) == 0);
    CHECK(DB_GETINT(user, table, "Num", &number) == 1 && number == 3);
    CHECK(DB_GETTEXTLENGTH(user, table, "Price", &length) == 1 && length == 6);
    /* Ale is the third row written, and the reference starts with 3, so the deleted row keeps its
       number. */
    CHECK(DB_MAKEROWREF(user, table, ref) == 1 && ref[0] == 3 && ref[4] == 0);
    CHECK(DB_GETLASTROW(user, table, &found) == 1 && found == 1);
    CHECK(DB_GETTEXT(user, table, "Name", text) == 1 && strcmp(text, "Stout     ") == 0);
    /* The cursor stood on Stout. Going back to Ale by reference and then finding Stout next shows
       that the place in the Name order is restored too. */
    CHECK(DB_GETROWBYREF(user, table, ref) == 1);
    CHECK(DB_GETNEXTROW(user, table, &found) == 1 && found == 1);
    CHECK(DB_GETTEXT(user, table, "Name", text) == 1 && strcmp(text, "Stout     ") == 0);

    /* The header's deleted count was not raised by hand: 3 rows less 0. */
    CHECK(DB_GETNUMROWS(user, table, &count) == 1 && count == 3);
    CHECK(DB_NUMCOLUMNS(user, table) == 3);
    CHECK(DB_GETREFSIZE(user, table) == 5);

    /* Messages. */
    CHECK(DB_GETINT(user, table, "Colour", &number) == 0);
    CHECK(strcmp(lastWarning,
                 "Column \"Colour\" does not exist in the table.\r\n"
                 "-----------------------------------------------\r\n"
                 "Error in \"DB_GetInt\".") == 0);
    /* Table names match without regard to case, so "Bar" meets the table opened as "bar". */
    CHECK(DB_OPENTABLE(user, "Bar") == 0);
    CHECK(strcmp(lastWarning,
                 "The table \"Bar\" is already open.\r\n"
                 "-----------------------------------------------\r\n"
                 "Error in \"DB_OpenTable\".") == 0);
    CHECK(DB_CLOSETABLE(user, table) == 1);
    /* A closed handle is refused, and its warning carries no "Error in" part. */
    CHECK(DB_GETFIRSTROW(user, table, &found) == 0);
    CHECK(strcmp(lastWarning, "Invalid table handle or table is not open.") == 0);

    DB_EXIT(user);
    /* The files must go first, since rmdir removes only an empty folder. */
    for (i = 0; i < sizeof names / sizeof names[0]; ++i) remove(Host(names[i], path, sizeof path));
    rmdir(hostFolder);
    return failures == 0 ? 0 : 1;
}
