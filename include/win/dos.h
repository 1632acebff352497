/* DOS file services, as the libraries reach them through the language run
 * time: open, create, seek, block read and write, close, erase, rename and the
 * current directory.
 *
 * Paths are DOS paths in the OEM character set: "\" and "/" both separate
 * components, "X:" names a drive that maps through the drive table onto a
 * host directory, a path starting with a separator starts at the root of the
 * current drive, and any other path is relative to the current directory.
 * Each component resolves without regard to case against the names that
 * exist (an exact match wins). Names that do not exist yet are created as
 * written. OEM bytes are converted to UTF-8 for the host.
 *
 * Default drive table: every drive letter maps to the host root "/", so
 * "C:\home\ann\drink.sc" and "/home/ann/drink.sc" name the same file. A drive
 * can be mapped elsewhere with PlatformSetDrive or the environment variable
 * VN_DRIVE_<letter> (for example VN_DRIVE_D=/mnt/data). The current drive is
 * C, the current directory the host's working directory.
 *
 * Every call returns a DOS error code: 0 on success, otherwise one of the
 * DOSERR_ values. */
#ifndef WIN_DOS_H
#define WIN_DOS_H

#include "wintypes.h"

WINAPI_BEGIN

#define DOSERR_NONE 0
#define DOSERR_INVALID_FUNCTION 1
#define DOSERR_FILE_NOT_FOUND 2
#define DOSERR_PATH_NOT_FOUND 3
#define DOSERR_TOO_MANY_OPEN_FILES 4
#define DOSERR_ACCESS_DENIED 5
#define DOSERR_INVALID_HANDLE 6
#define DOSERR_INVALID_DRIVE 15
#define DOSERR_NOT_SAME_DEVICE 17
#define DOSERR_WRITE_FAULT 29
#define DOSERR_READ_FAULT 30
#define DOSERR_DISK_FULL 101
#define DOSERR_FILE_EXISTS 80

/* Open modes. */
#define DOS_OPEN_READ 0
#define DOS_OPEN_WRITE 1
#define DOS_OPEN_READWRITE 2

/* Seek origins. */
#define DOS_SEEK_SET 0
#define DOS_SEEK_CUR 1
#define DOS_SEEK_END 2

typedef int32_t DOSFILE; /* a file handle, > 0 when open */

WINAPI_EXPORT int16_t DosOpen(LPCSTR path, int16_t mode, DOSFILE* file);
/* Creates the file, or truncates it when it exists; opened read-write. */
WINAPI_EXPORT int16_t DosCreate(LPCSTR path, DOSFILE* file);
WINAPI_EXPORT int16_t DosClose(DOSFILE file);
WINAPI_EXPORT int16_t DosSeek(DOSFILE file, int64_t offset, int16_t origin, int64_t* position);
/* Reads up to count bytes; *done receives the number read (short at the end
 * of the file). */
WINAPI_EXPORT int16_t DosRead(DOSFILE file, void* buffer, uint32_t count, uint32_t* done);
/* Writes count bytes; a short write is reported as DOSERR_DISK_FULL with
 * *done holding what was written. */
WINAPI_EXPORT int16_t DosWrite(DOSFILE file, const void* buffer, uint32_t count, uint32_t* done);
/* Cuts or extends the file to the given size. */
WINAPI_EXPORT int16_t DosTruncate(DOSFILE file, int64_t size);
WINAPI_EXPORT int16_t DosFileSize(DOSFILE file, int64_t* size);
/* Forces written data to stable storage. */
WINAPI_EXPORT int16_t DosFlush(DOSFILE file);

WINAPI_EXPORT int16_t DosErase(LPCSTR path);
/* Renames a file; the new name must not exist. */
WINAPI_EXPORT int16_t DosRename(LPCSTR from, LPCSTR to);
/* Renames a file over another one in a single step (the other is replaced
 * atomically). Used for atomic replacement of whole files. */
WINAPI_EXPORT int16_t DosReplace(LPCSTR from, LPCSTR to);
WINAPI_EXPORT BOOL DosFileExists(LPCSTR path);
WINAPI_EXPORT BOOL DosDirectoryExists(LPCSTR path);
WINAPI_EXPORT int16_t DosMakeDirectory(LPCSTR path);

/* The current directory as a DOS path ("C:\HOME\ANN" style is not forced:
 * names keep their host spelling), in OEM characters ('?' for a character
 * with no OEM form). The drive is the one whose host directory holds it most
 * closely (C among equals). A buffer too small gives DOSERR_INVALID_FUNCTION
 * and an empty text. */
WINAPI_EXPORT int16_t DosGetCurrentDirectory(LPSTR buffer, uint16_t size);
WINAPI_EXPORT int16_t DosSetCurrentDirectory(LPCSTR path);

/* Writes the whole buffer to the file at path atomically: a temporary file
 * beside it is written and flushed, then renamed over the old file. On any
 * failure the old file is left as it was. */
WINAPI_EXPORT int16_t DosWriteFileAtomic(LPCSTR path, const void* data, uint32_t size);

/* Writes the whole buffer as the file at path (made, or cut to nothing
 * first) and makes it durable with its directory entry. Cheaper than the
 * atomic form, but a failure or a crash may leave the file partly written:
 * for files whose readers tell a whole one from a part (a checksum). */
WINAPI_EXPORT int16_t DosWriteFileDurable(LPCSTR path, const void* data, uint32_t size);

/* The host path a DOS path maps to (after drive mapping and case-insensitive
 * resolution), always absolute. Returns the length written, 0 when the path
 * is invalid or the buffer too small. */
WINAPI_EXPORT uint32_t PlatformHostPath(LPCSTR path, char* buffer, uint32_t size);
/* Maps a drive letter ('A' to 'Z', either case) onto a host directory; a
 * relative one is taken from the current directory. NULL restores the
 * mapping the program started with. */
WINAPI_EXPORT BOOL PlatformSetDrive(char letter, LPCSTR hostDirectory);

/* Fault injection for tests: the nth read (or write) from now on fails,
 * counting from 1. With shortBy > 0 the operation comes up short by that
 * many bytes instead of failing. n = 0 switches the fault off. Each kind
 * has one countdown; a fault fires once. Calls counted: DosRead, DosWrite,
 * DosFlush, DosRename and DosReplace on a valid handle or path, and the
 * write, flush and rename inside DosWriteFileAtomic, and the write and
 * flush inside DosWriteFileDurable. A failed read gives
 * DOSERR_READ_FAULT, a failed write or flush DOSERR_WRITE_FAULT, a failed
 * rename DOSERR_ACCESS_DENIED. Profile files are not counted. */
#define DOS_FAULT_READ 1
#define DOS_FAULT_WRITE 2
#define DOS_FAULT_FLUSH 3
#define DOS_FAULT_RENAME 4
WINAPI_EXPORT void PlatformDosInjectFault(int16_t operation, uint32_t n, uint32_t shortBy);
WINAPI_EXPORT void PlatformDosClearFaults(void);

WINAPI_END

#endif
