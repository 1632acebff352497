/* VNRDBMS: the Vorn relational database engine.
 *
 * Every export returns 1 for success and 0 for failure, or a handle (0 for
 * failure). Failures write their messages into the session's error text,
 * which is shown at once when error handling is enabled (through the warning
 * callback, or a message box captioned "RDBMS") and otherwise kept until
 * DB_WARNING shows it or DB_CLEARWARNINGS drops it. A bad UserHandle is always
 * reported at once in a message box captioned "VNRDBMS : <export>".
 *
 * Texts are NUL-terminated. Out buffers are owned by the caller; where a
 * message buffer is taken it must hold 256 bytes, and NULL means that no
 * message is wanted. Handles are 16-bit and checked on every call: a stale or
 * random handle is reported, never used. */
#ifndef VN_VNRDBMS_H
#define VN_VNRDBMS_H

#include <stdint.h>

#include <win/wintypes.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VNRDBMS_API __attribute__((visibility("default")))

typedef uint16_t UserHandle;
typedef uint16_t CatalogHandle;
typedef uint16_t TableDefHandle;
typedef uint16_t TableHandle;

/* Private messages sent to the session's notify window during long
 * operations; wParam 0, lParam -1. */
#define DBN_BUSY 1526
#define DBN_PROGRESS 1527
#define DBN_DONE 1528

/* Receives the collected error text when error handling shows it. */
typedef void (*DB_WARNINGPROC)(const char* text);

/* ---- Sessions, settings and warnings ---------------------------------- */

/* Starts a session for a user id of 1 to 8 characters (letters, digits,
 * "_", "@"); the session code must be 0. Ids compare without regard to case:
 * an id may have one session at a time. Returns 0 after a task-modal box
 * captioned "RDBMS" when the code or the id is refused. */
VNRDBMS_API UserHandle DB_INIT(const char* userId, int16_t sessionCode);
/* Ends the session: releases its open tables, catalogs being defined, an
 * open transaction (rolled back) and every loaded catalog that no other
 * session lists. An unknown handle is ignored. */
VNRDBMS_API void DB_EXIT(UserHandle user);
VNRDBMS_API void DB_ENABLEERRORHANDLING(UserHandle user, int16_t enable);
/* Shows the collected error text now, whatever the error-handling flag,
 * and clears it; with nothing collected it shows "Call to DB_Warning but no
 * errors have occurred.". */
VNRDBMS_API void DB_WARNING(UserHandle user);
VNRDBMS_API void DB_CLEARWARNINGS(UserHandle user);
/* Starts a new message in the error text. */
VNRDBMS_API void DB_ADDWARNING(UserHandle user, const char* text);
/* The callback receives the collected text instead of the message box; a
 * NULL callback restores the box. 1, or 0 for a bad handle. */
VNRDBMS_API int16_t DB_SETWARNINGPROC(UserHandle user, DB_WARNINGPROC callback);
/* The window that receives DBN_BUSY, DBN_PROGRESS and DBN_DONE; 0 turns
 * notification off. 1, or 0 for a bad handle. */
VNRDBMS_API int16_t DB_SETNOTIFYWINDOW(UserHandle user, HWND window);
/* Records the directory (a "\" is appended when it does not end in one),
 * then checks that a file can be created in it; 0 when it cannot (the
 * directory stays recorded). */
VNRDBMS_API int16_t DB_SETWORKDIRECTORY(UserHandle user, const char* directory);

/* ---- Dates ------------------------------------------------------------- */

/* 1 when the format is valid (message set to ""), else 0 with the reason. */
VNRDBMS_API int16_t DB_VALIDDATEFORMAT(const char* format, char* message);
/* 1 when the date text is a real date laid out by the format. A bad
 * UserHandle gives 0 and "Invalid user handle.". These checks write only
 * the message buffer, never the session's error text. */
VNRDBMS_API int16_t DB_VALIDDATE(UserHandle user, const char* date, const char* format,
                                 char* message);
/* 1 when the date text is a real date in the session's default format. */
VNRDBMS_API int16_t DB_VALIDDEFAULTDATE(UserHandle user, const char* date, char* message);
/* The format (up to 255 characters) used by DB_VALIDDEFAULTDATE and by
 * typed dates; "" or NULL sets "YYYYMMDD". */
VNRDBMS_API int16_t DB_SETDEFAULTDATEFORMAT(UserHandle user, const char* format);

/* ---- Catalogs ---------------------------------------------------------- */

/* Catalog and table names compare without regard to case everywhere.
 *
 * Reads the system catalog file at path into memory as the catalog name
 * (1 to 8 DOS file-name characters; the file must hold that catalog). A
 * catalog that another session has loaded is shared without reading the
 * file; loading a name twice in one session fails. */
VNRDBMS_API int16_t DB_LOADCATALOG(UserHandle user, const char* name, const char* path);
/* Makes sure every base table's data file exists (a missing one is created
 * empty) and matches its definition; sends DBN_BUSY and DBN_DONE to the
 * notify window. Opening an open catalog does nothing, unless another
 * session opened it and this one has not loaded it. */
VNRDBMS_API int16_t DB_OPENCATALOG(UserHandle user, const char* name);
/* Checks that the catalog is loaded and open; the catalog stays open. */
VNRDBMS_API int16_t DB_CLOSECATALOG(UserHandle user, const char* name);
/* Takes the catalog out of the session; it is freed when no other session
 * has it loaded. */
VNRDBMS_API int16_t DB_UNLOADCATALOG(UserHandle user, const char* name);
/* The directory of a table's data file (of its index files), for a table of
 * a loaded catalog that is not open yet; a "\" is appended when missing. */
VNRDBMS_API int16_t DB_SETTABLEPATH(UserHandle user, const char* table, const char* directory);
VNRDBMS_API int16_t DB_SETINDEXPATH(UserHandle user, const char* table, const char* directory);
/* The same for every table of a loaded catalog that is not open yet,
 * stopping at the first table that refuses (a derived table). */
VNRDBMS_API int16_t DB_SETTABLEPATHALL(UserHandle user, const char* catalog,
                                       const char* directory);
VNRDBMS_API int16_t DB_SETINDEXPATHALL(UserHandle user, const char* catalog,
                                       const char* directory);

/* ---- Schema definition ------------------------------------------------- */

/* Column type codes, data formats and foreign-key integrity options. */
#define DB_CHARACTER 1
#define DB_NUMERIC 2
#define DB_DATE 3
#define DB_AUTOKEY 4
#define DB_FORMAT_VORN 1
#define DB_FORMAT_DBASE 2
#define DB_FK_PKUPDATE_SETDEFAULT 0x02
#define DB_FK_PKDELETE_SETDEFAULT 0x10
#define DB_FK_NULLS_ALLOWED 0x40

/* Starts the definition of a new catalog whose file (which must not exist
 * yet) is created empty at path. Returns its handle, or 0. */
VNRDBMS_API CatalogHandle DB_CREATECATALOG(UserHandle user, const char* name, const char* path);
/* Adds a base table: a name of up to 40 characters, an 8.3 data file name
 * without a path, an index base name of 1 to 8 characters without a path or
 * extension, and a data format. Returns its handle, or 0. */
VNRDBMS_API TableDefHandle DB_DEFINETABLE(UserHandle user, CatalogHandle catalog,
                                          const char* name, const char* fileName,
                                          const char* indexBaseName, int16_t dataFormat);
/* Adds a column (Date ignores width and decimals; AutoKey keeps no default).
 * The Id is unique within the table. */
VNRDBMS_API int16_t DB_DEFINECOLUMN(UserHandle user, TableDefHandle table, const char* name,
                                    int16_t type, int16_t width, int16_t decimals,
                                    const char* defaultText, int32_t id);
/* Keys and indexes name the table's columns joined by "+" ("A + B"). */
VNRDBMS_API int16_t DB_DEFINEPK(UserHandle user, TableDefHandle table, const char* keyText);
/* The referenced table may be defined later; DB_WRITECATALOG checks it. */
VNRDBMS_API int16_t DB_DEFINEFK(UserHandle user, TableDefHandle table, const char* keyText,
                                const char* referencedTable, int16_t options);
VNRDBMS_API int16_t DB_DEFINEINDEX(UserHandle user, TableDefHandle table, const char* keyText);
/* Conversion policies used when a changed definition converts existing
 * rows: character overflows take any value (default 3); numeric overflows
 * and conversion errors 1 or 2 (default 1). */
VNRDBMS_API int16_t DB_SETCHARACTEROVERFLOWS(UserHandle user, TableDefHandle table,
                                             int16_t policy);
VNRDBMS_API int16_t DB_SETNUMERICOVERFLOWS(UserHandle user, TableDefHandle table,
                                           int16_t policy);
VNRDBMS_API int16_t DB_SETCONVERSIONERRORS(UserHandle user, TableDefHandle table,
                                           int16_t policy);
/* Checks the whole catalog (every base table has a primary key, foreign
 * keys reference existing tables and columns) and writes its file, which is
 * replaced in one step only once the new one is complete. On success the
 * definition ends (its handles become invalid): load the file to use it. On
 * failure the definition stays open for correction. */
VNRDBMS_API int16_t DB_WRITECATALOG(UserHandle user, CatalogHandle catalog);
/* Writes a readable description of a loaded catalog to a text file. */
VNRDBMS_API int16_t DB_WRITESCHEMATEXTFILE(UserHandle user, const char* catalog,
                                           const char* path);
/* Prints the same description of a loaded catalog on a printer DC whose
 * document the caller has started (and ends), in the DC's font, one line of
 * text height plus external leading at a time, starting a new page (EndPage,
 * QueryAbort, StartPage) when one is full. An abort procedure answering FALSE
 * stops the printing and fails the call; ending or aborting the document is
 * left to the caller. */
VNRDBMS_API int16_t DB_PRINTSCHEMATEXT(UserHandle user, const char* catalog, HDC dc);

/* ---- Transactions ------------------------------------------------------ */

/* While a transaction is open, every write the session makes to a table or
 * index file is held in memory: the session's own reads see it, other
 * sessions see the files as they are on disk. The messages these four give
 * ("A transaction is already in progress.", "A transaction is not currently
 * in progress.", "Commit failure." and the failed step's message) are added
 * to the error text as warnings: no error box is shown by them.
 *
 * DB_BEGINWORK: 1 when a transaction was started; 0 when one is already open
 * or memory ran out. */
VNRDBMS_API int16_t DB_BEGINWORK(UserHandle user);
/* 1 when every pending write reached the files. The commit is
 * all-or-nothing: the writes are first journalled beside the files (flushed
 * to disk), then applied, then the journals are removed; a journal left by a
 * crash or a failure is completed when the files are next opened. On 0 the
 * transaction stays open with its writes pending, and a retry may succeed. */
VNRDBMS_API int16_t DB_COMMITWORK(UserHandle user);
/* 1 when the pending writes were discarded and the transaction ended; no
 * file is touched. */
VNRDBMS_API int16_t DB_ROLLBACKWORK(UserHandle user);
/* 1 while a transaction is open, else 0. */
VNRDBMS_API int16_t DB_TRANSACTIONINPROGRESS(UserHandle user);

/* ---- Tables, cursors and column access ---------------------------------
 *
 * A TableHandle is a cursor over a table's rows: a current row (none until a
 * move reaches one), an optional order index and the table's visible
 * columns. A session holds at most one cursor per table. Out flags of the
 * plain forms are one byte; the _C forms take the address of a 16-bit flag
 * instead and set it to 0 or 1. Every other result is 1 for success and 0
 * for failure unless said otherwise.
 *
 * Opens a cursor on a table of an opened catalog (of any session); its index
 * files are checked and missing ones rebuilt. 0 on failure. */
VNRDBMS_API TableHandle DB_OPENTABLE(UserHandle user, const char* table);
/* Releases the cursor; its handle becomes invalid. */
VNRDBMS_API int16_t DB_CLOSETABLE(UserHandle user, TableHandle table);
/* Opens the table's data file and every index file and keeps them open
 * across row operations until DB_CLOSEPHYSICALFILES (a dBASE-format table:
 * nothing to do). 0 when a file cannot be opened. */
VNRDBMS_API int16_t DB_OPENPHYSICALFILES(UserHandle user, TableHandle table);
VNRDBMS_API int16_t DB_CLOSEPHYSICALFILES(UserHandle user, TableHandle table);
/* Takes a table out of its loaded catalog until the catalog is loaded again
 * (the catalog file and an ordinary table's data file are untouched). Every
 * cursor on it, in any session, is closed: their handles become invalid. */
VNRDBMS_API int16_t DB_DROPTABLE(UserHandle user, const char* table);
/* Orders the cursor by the first index whose key begins with the named
 * columns ("A + B"); "" or NULL returns to file order. The cursor is not
 * moved. */
VNRDBMS_API int16_t DB_SETORDER(UserHandle user, TableHandle table, const char* order);
/* *type := 1 for a base table, 2 for a derived one. */
VNRDBMS_API int16_t DB_TABLETYPE(UserHandle user, const char* table, int16_t* type);
VNRDBMS_API int16_t DB_TABLETYPE_C(UserHandle user, const char* table, int16_t* type);

/* Moves: *found is cleared, then set when a row was reached. Deleted rows
 * are stepped over. Running off either end is no failure (result 1, flag
 * clear) and leaves the cursor on no row; the opposite move then reaches
 * the row at that end. */
VNRDBMS_API int16_t DB_GETFIRSTROW(UserHandle user, TableHandle table, uint8_t* found);
VNRDBMS_API int16_t DB_GETLASTROW(UserHandle user, TableHandle table, uint8_t* found);
VNRDBMS_API int16_t DB_GETNEXTROW(UserHandle user, TableHandle table, uint8_t* found);
VNRDBMS_API int16_t DB_GETPREVROW(UserHandle user, TableHandle table, uint8_t* found);
VNRDBMS_API int16_t DB_GETFIRSTROW_C(UserHandle user, TableHandle table, int16_t* found);
VNRDBMS_API int16_t DB_GETLASTROW_C(UserHandle user, TableHandle table, int16_t* found);
VNRDBMS_API int16_t DB_GETNEXTROW_C(UserHandle user, TableHandle table, int16_t* found);
VNRDBMS_API int16_t DB_GETPREVROW_C(UserHandle user, TableHandle table, int16_t* found);
/* Live (deleted) rows of a base table. */
VNRDBMS_API int16_t DB_GETNUMROWS(UserHandle user, TableHandle table, int32_t* count);
VNRDBMS_API int16_t DB_GETNUMROWS_C(UserHandle user, TableHandle table, int32_t* count);
VNRDBMS_API int16_t DB_GETNUMDELETIONS(UserHandle user, TableHandle table, int32_t* count);
VNRDBMS_API int16_t DB_GETNUMDELETIONS_C(UserHandle user, TableHandle table, int32_t* count);

/* Values of the current row. Columns are named plainly or as
 * "Table.Column"; numbers count the visible columns from 1. Text buffers
 * must hold the column width + 1 bytes (dates: 256). On failure a text
 * buffer holds "". */
VNRDBMS_API int16_t DB_GETTEXT(UserHandle user, TableHandle table, const char* column,
                               char* buffer);
VNRDBMS_API int16_t DB_GETTEXT_POS(UserHandle user, TableHandle table, int16_t column,
                                   char* buffer);
VNRDBMS_API int16_t DB_GETDEFAULT_POS(UserHandle user, TableHandle table, int16_t column,
                                      char* buffer);
VNRDBMS_API int16_t DB_GETTEXTLENGTH(UserHandle user, TableHandle table, const char* column,
                                     int16_t* length);
VNRDBMS_API int16_t DB_GETTEXTLENGTH_C(UserHandle user, TableHandle table, const char* column,
                                       int16_t* length);
VNRDBMS_API int16_t DB_GETTEXTLENGTH_POS(UserHandle user, TableHandle table, int16_t column,
                                         int16_t* length);
VNRDBMS_API int16_t DB_GETTEXTLENGTH_POS_C(UserHandle user, TableHandle table, int16_t column,
                                           int16_t* length);
/* Blanks are trimmed; a blank field is 0. */
VNRDBMS_API int16_t DB_GETINT(UserHandle user, TableHandle table, const char* column,
                              int32_t* value);
VNRDBMS_API int16_t DB_GETINT_C(UserHandle user, TableHandle table, const char* column,
                                int32_t* value);
/* A 6-byte real: byte 0 the exponent biased by 129 (0: the value 0), bytes 1
 * to 5 the mantissa little-endian with the sign in the top bit of byte 5. */
VNRDBMS_API int16_t DB_GETREAL(UserHandle user, TableHandle table, const char* column,
                               uint8_t real[6]);
/* The date in the session's default format ("" for an empty date). */
VNRDBMS_API int16_t DB_GETDATE(UserHandle user, TableHandle table, const char* column,
                               char* buffer);
VNRDBMS_API int16_t DB_GETFORMATTEDDATE(UserHandle user, TableHandle table, const char* column,
                                        const char* format, char* buffer);

/* Column descriptions. Names take 41-byte buffers, qualified names 82. */
/* The number of visible columns; 0 for a bad handle. */
VNRDBMS_API int16_t DB_NUMCOLUMNS(UserHandle user, TableHandle table);
VNRDBMS_API int16_t DB_COLUMNNAME(UserHandle user, TableHandle table, int16_t column,
                                  char* buffer);
VNRDBMS_API int16_t DB_QUALIFIEDCOLUMNNAME(UserHandle user, TableHandle table, int16_t column,
                                           char* buffer);
/* Positions count the table's definition-order list from 1. */
VNRDBMS_API int16_t DB_COLUMNPOS(UserHandle user, TableHandle table, const char* column,
                                 int16_t* position);
VNRDBMS_API int16_t DB_COLUMNPOS_C(UserHandle user, TableHandle table, const char* column,
                                   int16_t* position);
/* Type codes DB_CHARACTER, DB_NUMERIC, DB_DATE, DB_AUTOKEY. */
VNRDBMS_API int16_t DB_COLUMNTYPE(UserHandle user, TableHandle table, int16_t position,
                                  int16_t* type);
VNRDBMS_API int16_t DB_COLUMNTYPE_C(UserHandle user, TableHandle table, int16_t position,
                                    int16_t* type);
/* The width (Date 8). */
VNRDBMS_API int16_t DB_COLUMNWIDTH(UserHandle user, TableHandle table, int16_t position,
                                   int16_t* width);
VNRDBMS_API int16_t DB_COLUMNWIDTH_C(UserHandle user, TableHandle table, int16_t position,
                                     int16_t* width);

/* Definition-level column functions: no messages; 0 or "" for anything not
 * found. Positions count the definition-order list from 1. */
VNRDBMS_API TableDefHandle DB_VNTABLEHANDLE(const char* table);
VNRDBMS_API int16_t DB_VNNUMCOLUMNS(TableDefHandle table);
VNRDBMS_API int16_t DB_VNCOLPOS(UserHandle user, TableDefHandle table, const char* column);
VNRDBMS_API int16_t DB_VNCOLNAME(TableDefHandle table, int16_t position, char* buffer);
VNRDBMS_API int16_t DB_VNQUALIFIEDCOLNAME(TableDefHandle table, int16_t position,
                                          char* buffer);
VNRDBMS_API int16_t DB_VNCOLTYPE(UserHandle user, TableDefHandle table, int16_t position);
VNRDBMS_API int16_t DB_VNCOLWIDTH(TableDefHandle table, int16_t position);
VNRDBMS_API int16_t DB_VNCOLDECIMALS(TableDefHandle table, int16_t position);

/* Row references: 4 bytes per base table under the table (left to right),
 * then a zero byte. DB_GETREFSIZE gives the bytes a reference takes (0 for
 * a bad handle). */
VNRDBMS_API int16_t DB_GETREFSIZE(UserHandle user, TableHandle table);
VNRDBMS_API int16_t DB_MAKEROWREF(UserHandle user, TableHandle table, char* buffer);
/* 1 when every row named was read and the cursor is on it; 0 otherwise (the
 * cursor stays where it was). */
VNRDBMS_API int16_t DB_GETROWBYREF(UserHandle user, TableHandle table, const char* reference);

/* ---- Derived tables and row-where searches ----------------------------- */

/* Defines a derived table of the catalog from a relational expression
 * (drink RESTRICT (drink = ^BLOODY MARY^) PROJECT (drink, glass)); the
 * handle of its definition, or 0. */
VNRDBMS_API TableDefHandle DB_DEFINEDERIVEDTABLE(UserHandle user, CatalogHandle catalog,
                                                 const char* name, const char* expression);
/* The same for a catalog named among the session's open catalogs. */
VNRDBMS_API int16_t DB_CREATEDERIVEDTABLE(UserHandle user, const char* catalog,
                                          const char* name, const char* expression);
/* Positions the cursor on the first (last) row for which the condition
 * holds; an empty condition accepts the first row reached. 1 whether a row
 * was found or not, 0 on error. Next and previous continue with the
 * condition of the last first/last call. */
VNRDBMS_API int16_t DB_GETFIRSTROWWHERE(UserHandle user, TableHandle table,
                                        const char* condition, uint8_t* found);
VNRDBMS_API int16_t DB_GETLASTROWWHERE(UserHandle user, TableHandle table,
                                       const char* condition, uint8_t* found);
VNRDBMS_API int16_t DB_GETNEXTROWWHERE(UserHandle user, TableHandle table, uint8_t* found);
VNRDBMS_API int16_t DB_GETPREVROWWHERE(UserHandle user, TableHandle table, uint8_t* found);
VNRDBMS_API int16_t DB_GETFIRSTROWWHERE_C(UserHandle user, TableHandle table,
                                          const char* condition, int16_t* found);
VNRDBMS_API int16_t DB_GETLASTROWWHERE_C(UserHandle user, TableHandle table,
                                         const char* condition, int16_t* found);
VNRDBMS_API int16_t DB_GETNEXTROWWHERE_C(UserHandle user, TableHandle table, int16_t* found);
VNRDBMS_API int16_t DB_GETPREVROWWHERE_C(UserHandle user, TableHandle table, int16_t* found);

/* ---- Row modification -------------------------------------------------- */

/* Values expressions assign columns: NAME = ^Bloody Mary^, PRICE = 3.5. In
 * an add the values are literal text; in an update each is an expression
 * evaluated on the row (PRICE = PRICE * 1.1). Each call runs in its own
 * transaction unless one is open. */
VNRDBMS_API int16_t DB_ADDROW(UserHandle user, TableHandle table, const char* values);
/* Deletes the current row; *moved is set to 1 when the cursor moved on to
 * a following row. */
VNRDBMS_API int16_t DB_DELETEROW(UserHandle user, TableHandle table, uint8_t* moved);
VNRDBMS_API int16_t DB_DELETEROW_C(UserHandle user, TableHandle table, int16_t* moved);
VNRDBMS_API int16_t DB_UPDATEROW(UserHandle user, TableHandle table, const char* values);
VNRDBMS_API int16_t DB_DELETEROWS(UserHandle user, TableHandle table, const char* condition);
VNRDBMS_API int16_t DB_UPDATEROWS(UserHandle user, TableHandle table, const char* condition,
                                  const char* values);

/* ---- Import and export ------------------------------------------------- */

VNRDBMS_API int16_t DB_IMPORTASCII(UserHandle user, TableHandle table, const char* file);
VNRDBMS_API int16_t DB_IMPORTASCIIDELIMITED(UserHandle user, TableHandle table,
                                            int16_t delimiter, const char* file);
VNRDBMS_API int16_t DB_IMPORTDBASE(UserHandle user, TableHandle table, const char* file);
VNRDBMS_API int16_t DB_EXPORTASCII(UserHandle user, TableHandle table, const char* file);
VNRDBMS_API int16_t DB_EXPORTASCIIDELIMITED(UserHandle user, TableHandle table,
                                            int16_t delimiter, const char* file);
/* Adds to the target every row of a relational expression over a catalog. */
VNRDBMS_API int16_t DB_IMPORTFROM(UserHandle user, TableHandle table, const char* catalog,
                                  const char* expression);
/* Adds the source cursor's current row to the target (columns by name). */
VNRDBMS_API int16_t DB_IMPORTROW(UserHandle user, TableHandle target, TableHandle source);

/* ---- Index management and snapshot tables ------------------------------ */

VNRDBMS_API int16_t DB_CREATEINDEX(UserHandle user, const char* catalog, const char* table,
                                   const char* index, const char* columns);
VNRDBMS_API int16_t DB_DROPINDEX(UserHandle user, const char* catalog, const char* table,
                                 const char* index);
/* A base table shaped like the result of the expression, filled afterwards
 * with DB_IMPORTFROM; format 1 only. */
VNRDBMS_API int16_t DB_CREATESNAPSHOTTABLE(UserHandle user, const char* catalog,
                                           const char* table, const char* expression,
                                           int16_t dataFormat);
VNRDBMS_API int16_t DB_ERASESNAPSHOTTABLE(UserHandle user, const char* table);

/* ---- Command language -------------------------------------------------- */

/* UPDATE, DELETE, INSERT INTO ... FROM DBASE/ASCII FILE, BEGIN WORK,
 * COMMIT WORK, ROLLBACK WORK. */
VNRDBMS_API int16_t DB_DO(UserHandle user, const char* command);

#ifdef __cplusplus
}
#endif

#endif
