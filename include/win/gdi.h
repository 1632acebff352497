/* GDI services: device contexts, pens, brushes, fonts, bitmaps and
 * device-independent bitmaps, regions and clipping, drawing, text output and
 * printing.
 *
 * Every object (device context, pen, brush, font, bitmap, palette, region)
 * is reached through a 16-bit handle from one GDI handle table. A deleted
 * handle is invalid: every call on it fails (0 or FALSE) and nothing is
 * drawn. Freed handles are reused as late as the table allows (never-used
 * handles first, then the one freed longest ago). Stock objects are never
 * deleted, and an object selected into a device context (now or in a state
 * kept by SaveDC) is not deleted either: DeleteObject refuses both with
 * FALSE.
 *
 * The screen is a 24-bit true-colour device of 96 pixels per inch without a
 * palette. Printers are the built-in "PDF" driver: pages go to PDF files at
 * 300 device units per inch (see CreateDC). Raster operations on bitmaps and
 * on the screen are carried out per pixel with exact integers; on the printer
 * they are painted on paper (see BitBlt).
 *
 * Text is in the ANSI character set (code page 1252). Faces map to the
 * Liberation fonts: "Arial", "Helv", "Helvetica", "MS Sans Serif", "Small
 * Fonts" and unknown swiss faces to Liberation Sans; "Times New Roman",
 * "Times", "Tms Rmn" and roman faces to Liberation Serif; "Courier",
 * "Courier New", "Terminal", "Fixedsys" and fixed-pitch or modern faces to
 * Liberation Mono; "System" to Liberation Sans Bold. */
#ifndef WIN_GDI_H
#define WIN_GDI_H

#include "wintypes.h"

WINAPI_BEGIN

/* ---- Colours ----------------------------------------------------------*/
#define RGB(r, g, b) \
    ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define PALETTERGB(r, g, b) (0x02000000UL | RGB(r, g, b))
#define PALETTEINDEX(i) ((COLORREF)(0x01000000UL | (DWORD)(WORD)(i)))
#define GetRValue(rgb) ((BYTE)(rgb))
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))
#define CLR_INVALID 0xFFFFFFFFUL

/* ---- Structures -------------------------------------------------------*/
#define LF_FACESIZE 32

/* The Windows logical-font record: 50 bytes, fields in the Windows order. */
typedef struct tagLOGFONT {
    int16_t lfHeight; /* < 0: character height; > 0: cell height; 0: default */
    int16_t lfWidth;  /* average character width, 0 for the natural width */
    int16_t lfEscapement;
    int16_t lfOrientation;
    int16_t lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
} LOGFONT;

typedef struct tagTEXTMETRIC {
    int16_t tmHeight;
    int16_t tmAscent;
    int16_t tmDescent;
    int16_t tmInternalLeading;
    int16_t tmExternalLeading;
    int16_t tmAveCharWidth;
    int16_t tmMaxCharWidth;
    int16_t tmWeight;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
    int16_t tmOverhang;
    int16_t tmDigitizedAspectX;
    int16_t tmDigitizedAspectY;
} TEXTMETRIC;

typedef struct tagLOGPEN {
    UINT lopnStyle;
    POINT lopnWidth; /* only x counts */
    COLORREF lopnColor;
} LOGPEN;

typedef struct tagLOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    int16_t lbHatch; /* hatch style; for BS_PATTERN the HBITMAP */
} LOGBRUSH;

typedef struct tagBITMAP {
    int16_t bmType; /* 0 */
    int16_t bmWidth;
    int16_t bmHeight;
    int16_t bmWidthBytes; /* bytes per row of GetBitmapBits data, even */
    BYTE bmPlanes;
    BYTE bmBitsPixel;
    void* bmBits; /* NULL from GetObject */
} BITMAP;

typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;

typedef struct tagRGBTRIPLE {
    BYTE rgbtBlue;
    BYTE rgbtGreen;
    BYTE rgbtRed;
} RGBTRIPLE;

typedef struct tagBITMAPINFOHEADER {
    DWORD biSize; /* 40 */
    LONG biWidth;
    LONG biHeight; /* > 0: rows bottom-up; < 0: top-down */
    WORD biPlanes;
    WORD biBitCount; /* 1, 4, 8, 16, 24 or 32 */
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER;

/* The OS/2 form of the header, accepted wherever a BITMAPINFO is read: its
 * colour table holds RGBTRIPLEs. */
typedef struct tagBITMAPCOREHEADER {
    DWORD bcSize; /* 12 */
    WORD bcWidth;
    WORD bcHeight;
    WORD bcPlanes;
    WORD bcBitCount;
} BITMAPCOREHEADER;

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
} BITMAPINFO;

/* The 14-byte header of a .BMP file, packed as it lies in the file. */
typedef struct __attribute__((packed)) tagBITMAPFILEHEADER {
    WORD bfType; /* "BM" */
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
} BITMAPFILEHEADER;

#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L

#define CBM_INIT 0x04L
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

typedef struct tagPALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
} PALETTEENTRY;

typedef struct tagLOGPALETTE {
    WORD palVersion; /* 0x300 */
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
} LOGPALETTE;

#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04

/* ---- Device contexts --------------------------------------------------
 * CreateDC("DISPLAY", ...) draws on the whole screen; CreateDC for a
 * printer takes the driver "PDF" (with or without ".DRV"), the device name
 * (its settings are kept in the WIN.INI section of that name, by default
 * "PDF Printer"), the port (ignored) and a DEVMODE or NULL. CreateIC gives
 * the same devices for queries only: drawing on it does nothing.
 * CreateCompatibleDC gives a memory DC holding a 1 x 1 monochrome bitmap. */
WINAPI_EXPORT HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData);
WINAPI_EXPORT HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData);
WINAPI_EXPORT HDC CreateCompatibleDC(HDC dc);
WINAPI_EXPORT BOOL DeleteDC(HDC dc);
/* SaveDC returns the level of the kept state (1, 2, ...), 0 on failure.
 * RestoreDC(level) goes back to that state, dropping the ones above it; a
 * negative level counts back from the current one (-1: the last saved). */
WINAPI_EXPORT int16_t SaveDC(HDC dc);
WINAPI_EXPORT BOOL RestoreDC(HDC dc, int16_t savedLevel);

#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMMARKERS 20
#define NUMFONTS 22
#define NUMCOLORS 24
#define PDEVICESIZE 26
#define CURVECAPS 28
#define LINECAPS 30
#define POLYGONALCAPS 32
#define TEXTCAPS 34
#define CLIPCAPS 36
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define SCALINGFACTORX 114
#define SCALINGFACTORY 115

#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define DT_RASCAMERA 3
#define DT_CHARSTREAM 4
#define DT_METAFILE 5
#define DT_DISPFILE 6

#define CP_NONE 0
#define CP_RECTANGLE 1

#define RC_BITBLT 0x0001
#define RC_BANDING 0x0002
#define RC_SCALING 0x0004
#define RC_BITMAP64 0x0008
#define RC_GDI20_OUTPUT 0x0010
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_BIGFONT 0x0400
#define RC_STRETCHBLT 0x0800
#define RC_FLOODFILL 0x1000
#define RC_STRETCHDIB 0x2000

#define TC_OP_CHARACTER 0x0001
#define TC_OP_STROKE 0x0002
#define TC_CP_STROKE 0x0004
#define TC_CR_90 0x0008
#define TC_CR_ANY 0x0010
#define TC_SF_X_YINDEP 0x0020
#define TC_SA_DOUBLE 0x0040
#define TC_SA_INTEGER 0x0080
#define TC_SA_CONTIN 0x0100
#define TC_EA_DOUBLE 0x0200
#define TC_IA_ABLE 0x0400
#define TC_UA_ABLE 0x0800
#define TC_SO_ABLE 0x1000
#define TC_RA_ABLE 0x2000
#define TC_VA_ABLE 0x4000

/* Sizes in millimetres follow from the resolution: HORZSIZE = HORZRES x 25.4
 * / LOGPIXELSX. The printer's printable area is the whole page. */
WINAPI_EXPORT int16_t GetDeviceCaps(HDC dc, int16_t index);

/* ---- Attributes -------------------------------------------------------*/
#define TRANSPARENT 1
#define OPAQUE 2

#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24

#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3

#define ALTERNATE 1
#define WINDING 2

WINAPI_EXPORT COLORREF SetBkColor(HDC dc, COLORREF color);
WINAPI_EXPORT COLORREF GetBkColor(HDC dc);
WINAPI_EXPORT int16_t SetBkMode(HDC dc, int16_t mode);
WINAPI_EXPORT int16_t GetBkMode(HDC dc);
WINAPI_EXPORT COLORREF SetTextColor(HDC dc, COLORREF color);
WINAPI_EXPORT COLORREF GetTextColor(HDC dc);
WINAPI_EXPORT UINT SetTextAlign(HDC dc, UINT flags);
WINAPI_EXPORT UINT GetTextAlign(HDC dc);
WINAPI_EXPORT int16_t SetROP2(HDC dc, int16_t mode);
WINAPI_EXPORT int16_t GetROP2(HDC dc);
WINAPI_EXPORT int16_t SetStretchBltMode(HDC dc, int16_t mode);
WINAPI_EXPORT int16_t GetStretchBltMode(HDC dc);
WINAPI_EXPORT int16_t SetPolyFillMode(HDC dc, int16_t mode);
WINAPI_EXPORT int16_t GetPolyFillMode(HDC dc);
/* Extra device units after each character of text output. */
WINAPI_EXPORT int16_t SetTextCharacterExtra(HDC dc, int16_t extra);
WINAPI_EXPORT int16_t GetTextCharacterExtra(HDC dc);
/* The brush origin is in device units of the screen (for a window DC:
 * screen coordinates); patterns repeat every 8 pixels from it. */
WINAPI_EXPORT DWORD SetBrushOrg(HDC dc, int16_t x, int16_t y);
WINAPI_EXPORT DWORD GetBrushOrg(HDC dc);
WINAPI_EXPORT BOOL GetBrushOrgEx(HDC dc, POINT* point);

/* ---- Mapping modes ----------------------------------------------------
 * device = (logical - window origin) x viewport extent / window extent +
 * viewport origin, rounded to the nearest unit. The metric and English
 * modes count y upwards. The DWORD results hold x in the low word and y in
 * the high word. */
#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

WINAPI_EXPORT int16_t SetMapMode(HDC dc, int16_t mode);
WINAPI_EXPORT int16_t GetMapMode(HDC dc);
WINAPI_EXPORT DWORD SetWindowOrg(HDC dc, int16_t x, int16_t y);
WINAPI_EXPORT DWORD GetWindowOrg(HDC dc);
WINAPI_EXPORT DWORD SetWindowExt(HDC dc, int16_t x, int16_t y);
WINAPI_EXPORT DWORD GetWindowExt(HDC dc);
WINAPI_EXPORT DWORD SetViewportOrg(HDC dc, int16_t x, int16_t y);
WINAPI_EXPORT DWORD GetViewportOrg(HDC dc);
WINAPI_EXPORT DWORD SetViewportExt(HDC dc, int16_t x, int16_t y);
WINAPI_EXPORT DWORD GetViewportExt(HDC dc);
WINAPI_EXPORT DWORD OffsetWindowOrg(HDC dc, int16_t x, int16_t y);
WINAPI_EXPORT DWORD OffsetViewportOrg(HDC dc, int16_t x, int16_t y);
WINAPI_EXPORT BOOL SetWindowOrgEx(HDC dc, int16_t x, int16_t y, POINT* previous);
WINAPI_EXPORT BOOL SetWindowExtEx(HDC dc, int16_t x, int16_t y, SIZE* previous);
WINAPI_EXPORT BOOL SetViewportOrgEx(HDC dc, int16_t x, int16_t y, POINT* previous);
WINAPI_EXPORT BOOL SetViewportExtEx(HDC dc, int16_t x, int16_t y, SIZE* previous);
WINAPI_EXPORT BOOL DPtoLP(HDC dc, POINT* points, int16_t count);
WINAPI_EXPORT BOOL LPtoDP(HDC dc, POINT* points, int16_t count);

/* ---- Objects ----------------------------------------------------------*/
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6

#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_INDEXED 4
#define BS_DIBPATTERN 5

#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16

/* Pens: a width of 0 (or 1) is one device pixel whatever the mapping; wider
 * pens are scaled by the mapping and have round ends. PS_DASH, PS_DOT ...
 * apply to one-pixel pens only (wider ones are solid); their gaps take the
 * background colour in OPAQUE mode. */
WINAPI_EXPORT HPEN CreatePen(int16_t style, int16_t width, COLORREF color);
WINAPI_EXPORT HPEN CreatePenIndirect(const LOGPEN* pen);
WINAPI_EXPORT HBRUSH CreateSolidBrush(COLORREF color);
WINAPI_EXPORT HBRUSH CreateHatchBrush(int16_t style, COLORREF color);
/* The brush copies the top-left 8 x 8 pixels of the bitmap (the bitmap may
 * be deleted afterwards). A monochrome pattern draws its 0 bits in the DC's
 * text colour and its 1 bits in the background colour. */
WINAPI_EXPORT HBRUSH CreatePatternBrush(HBITMAP bitmap);
WINAPI_EXPORT HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
WINAPI_EXPORT HGDIOBJ GetStockObject(int16_t index);

/* Fonts: lfHeight < 0 asks for that character (em) height, > 0 for that
 * cell height (ascent + descent), 0 for the default size (a character height
 * of 12 pixels at 96 per inch). lfWeight 600 and more is bold. */
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define OEM_CHARSET 255

#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_CHARACTER_PRECIS 2
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define OUT_DEVICE_PRECIS 5
#define OUT_RASTER_PRECIS 6
#define OUT_TT_ONLY_PRECIS 7

#define CLIP_DEFAULT_PRECIS 0
#define CLIP_CHARACTER_PRECIS 1
#define CLIP_STROKE_PRECIS 2

#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2

#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50

/* tmPitchAndFamily: TMPF_FIXED_PITCH set means a variable-pitch font. */
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define TMPF_DEVICE 0x08

WINAPI_EXPORT HFONT CreateFont(int16_t height, int16_t width, int16_t escapement,
                               int16_t orientation, int16_t weight, BYTE italic, BYTE underline,
                               BYTE strikeOut, BYTE charSet, BYTE outputPrecision,
                               BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily,
                               LPCSTR faceName);
WINAPI_EXPORT HFONT CreateFontIndirect(const LOGFONT* font);

/* Bitmaps: 1 bit per pixel (monochrome: 1 bits white, 0 bits black) or
 * colour (4, 8, 16, 24 or 32 bits; planes x bits is the depth). Initial bits
 * are rows of bmWidthBytes (padded to 2 bytes), top row first; NULL gives a
 * black bitmap. A width or height of 0 gives a 1 x 1 monochrome bitmap. */
WINAPI_EXPORT HBITMAP CreateBitmap(int16_t width, int16_t height, UINT planes, UINT bitsPixel,
                                   const void* bits);
WINAPI_EXPORT HBITMAP CreateBitmapIndirect(const BITMAP* bitmap);
/* Colour, unless the DC is a memory DC holding a monochrome bitmap. */
WINAPI_EXPORT HBITMAP CreateCompatibleBitmap(HDC dc, int16_t width, int16_t height);
WINAPI_EXPORT HBITMAP CreateDiscardableBitmap(HDC dc, int16_t width, int16_t height);
WINAPI_EXPORT LONG GetBitmapBits(HBITMAP bitmap, LONG bytes, void* bits);
WINAPI_EXPORT LONG SetBitmapBits(HBITMAP bitmap, DWORD bytes, const void* bits);
WINAPI_EXPORT DWORD GetBitmapDimension(HBITMAP bitmap);
WINAPI_EXPORT DWORD SetBitmapDimension(HBITMAP bitmap, int16_t x, int16_t y);

/* Device-independent bitmaps: rows bottom-up (top-down for a negative
 * height), each padded to 4 bytes; 1, 4 and 8 bits index the colour table
 * (RGBQUADs, or with DIB_PAL_COLORS 16-bit indexes into the DC's palette;
 * biClrUsed entries, all 2^bits when 0); 16 bits are 5-5-5, 24 and 32 bits
 * blue, green, red. BI_RLE8 and BI_RLE4 take biSizeImage bytes. The bits
 * given must hold what the header describes. A colour image written into a
 * monochrome bitmap maps each colour to the nearer of black and white. */
WINAPI_EXPORT HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init,
                                     const void* bits, const BITMAPINFO* info, UINT usage);
WINAPI_EXPORT int16_t SetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scanLines,
                                const void* bits, const BITMAPINFO* info, UINT usage);
/* With bits NULL only the header (biSizeImage; the format when biBitCount
 * is 0) and the colour table are filled in. Returns the rows copied. */
WINAPI_EXPORT int16_t GetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scanLines,
                                void* bits, BITMAPINFO* info, UINT usage);
WINAPI_EXPORT int16_t SetDIBitsToDevice(HDC dc, int16_t destX, int16_t destY, int16_t width,
                                        int16_t height, int16_t srcX, int16_t srcY,
                                        UINT startScan, UINT scanLines, const void* bits,
                                        const BITMAPINFO* info, UINT usage);
WINAPI_EXPORT int16_t StretchDIBits(HDC dc, int16_t destX, int16_t destY, int16_t destWidth,
                                    int16_t destHeight, int16_t srcX, int16_t srcY,
                                    int16_t srcWidth, int16_t srcHeight, const void* bits,
                                    const BITMAPINFO* info, UINT usage, DWORD rop);

/* Palettes: the screen has none, so palettes only name colours
 * (PALETTEINDEX) and RealizePalette maps nothing. */
WINAPI_EXPORT HPALETTE CreatePalette(const LOGPALETTE* palette);
WINAPI_EXPORT HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background);
WINAPI_EXPORT UINT RealizePalette(HDC dc);
WINAPI_EXPORT UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count,
                                     PALETTEENTRY* entries);
WINAPI_EXPORT UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count,
                                     const PALETTEENTRY* entries);
WINAPI_EXPORT UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);
WINAPI_EXPORT COLORREF GetNearestColor(HDC dc, COLORREF color);

/* GetObject fills LOGPEN, LOGBRUSH, LOGFONT or BITMAP (a palette gives its
 * number of entries as a WORD) and returns the bytes written; a size of 0
 * with a NULL buffer asks for the size. */
WINAPI_EXPORT int16_t GetObject(HGDIOBJ object, int16_t size, void* buffer);
/* Returns the object of that kind selected before (for a region: the region
 * type); 0 on failure. Bitmaps go only into memory DCs, and a bitmap selected
 * into one DC is refused by any other. */
WINAPI_EXPORT HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
WINAPI_EXPORT BOOL DeleteObject(HGDIOBJ object);
WINAPI_EXPORT BOOL UnrealizeObject(HGDIOBJ object);
WINAPI_EXPORT BOOL IsGDIObject(HGDIOBJ object);

/* ---- Regions and clipping ---------------------------------------------
 * Regions are sets of rectangles in device units. */
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3

#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

WINAPI_EXPORT HRGN CreateRectRgn(int16_t left, int16_t top, int16_t right, int16_t bottom);
WINAPI_EXPORT HRGN CreateRectRgnIndirect(const RECT* rect);
WINAPI_EXPORT void SetRectRgn(HRGN region, int16_t left, int16_t top, int16_t right,
                              int16_t bottom);
WINAPI_EXPORT int16_t CombineRgn(HRGN destination, HRGN source1, HRGN source2, int16_t mode);
WINAPI_EXPORT int16_t GetRgnBox(HRGN region, RECT* rect);
WINAPI_EXPORT int16_t OffsetRgn(HRGN region, int16_t x, int16_t y);
WINAPI_EXPORT BOOL PtInRegion(HRGN region, int16_t x, int16_t y);
WINAPI_EXPORT BOOL RectInRegion(HRGN region, const RECT* rect);
WINAPI_EXPORT BOOL EqualRgn(HRGN region1, HRGN region2);
WINAPI_EXPORT BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);

/* The clip region is in device units relative to the DC; the region is
 * copied (SelectClipRgn(dc, 0) removes it). Results are region types. */
WINAPI_EXPORT int16_t SelectClipRgn(HDC dc, HRGN region);
WINAPI_EXPORT int16_t IntersectClipRect(HDC dc, int16_t left, int16_t top, int16_t right,
                                        int16_t bottom);
WINAPI_EXPORT int16_t ExcludeClipRect(HDC dc, int16_t left, int16_t top, int16_t right,
                                      int16_t bottom);
WINAPI_EXPORT int16_t OffsetClipRgn(HDC dc, int16_t x, int16_t y);
/* The bounding box of what can be drawn, in logical units. */
WINAPI_EXPORT int16_t GetClipBox(HDC dc, RECT* rect);
WINAPI_EXPORT BOOL PtVisible(HDC dc, int16_t x, int16_t y);
WINAPI_EXPORT BOOL RectVisible(HDC dc, const RECT* rect);

/* ---- Drawing ----------------------------------------------------------
 * Coordinates are logical. Lines leave out their end point; Rectangle,
 * Ellipse and RoundRect fill [left, right) x [top, bottom) with the brush and
 * draw the pen inside those bounds. Pens and brushes combine with the
 * destination through the DC's binary raster operation (SetROP2). */
WINAPI_EXPORT DWORD MoveTo(HDC dc, int16_t x, int16_t y);
WINAPI_EXPORT BOOL MoveToEx(HDC dc, int16_t x, int16_t y, POINT* previous);
WINAPI_EXPORT DWORD GetCurrentPosition(HDC dc);
WINAPI_EXPORT BOOL GetCurrentPositionEx(HDC dc, POINT* point);
WINAPI_EXPORT BOOL LineTo(HDC dc, int16_t x, int16_t y);
WINAPI_EXPORT BOOL Polyline(HDC dc, const POINT* points, int16_t count);
WINAPI_EXPORT BOOL Polygon(HDC dc, const POINT* points, int16_t count);
WINAPI_EXPORT BOOL Rectangle(HDC dc, int16_t left, int16_t top, int16_t right, int16_t bottom);
WINAPI_EXPORT BOOL Ellipse(HDC dc, int16_t left, int16_t top, int16_t right, int16_t bottom);
WINAPI_EXPORT BOOL RoundRect(HDC dc, int16_t left, int16_t top, int16_t right, int16_t bottom,
                             int16_t ellipseWidth, int16_t ellipseHeight);
/* FillRect and FrameRect take the brush given, not the DC's; FillRect fills
 * [left, right) x [top, bottom), FrameRect draws a one-unit border inside
 * it, InvertRect inverts the pixels. */
WINAPI_EXPORT int16_t FillRect(HDC dc, const RECT* rect, HBRUSH brush);
WINAPI_EXPORT int16_t FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
WINAPI_EXPORT void InvertRect(HDC dc, const RECT* rect);
WINAPI_EXPORT COLORREF SetPixel(HDC dc, int16_t x, int16_t y, COLORREF color);
/* CLR_INVALID outside the clip region and on the printer. */
WINAPI_EXPORT COLORREF GetPixel(HDC dc, int16_t x, int16_t y);

/* ---- Raster operations ------------------------------------------------
 * Ternary raster operations combine pattern (the DC's brush), source and
 * destination bit by bit. A monochrome source drawn into colour takes the
 * destination DC's text colour for 0 bits and its background colour for 1
 * bits; a colour source drawn into monochrome gives 1 (white) for pixels
 * equal to the source DC's background colour and 0 for the others. On the
 * printer, pixels the operation would leave unchanged are left alone and the
 * others are painted as they would come out on white paper, or, where that
 * would be white, as they would come out over black (so that the mask idiom
 * of transparent pictures prints). Binary raster operations of pens and
 * brushes print by the same rule. */
#define SRCCOPY 0x00CC0020UL
#define SRCPAINT 0x00EE0086UL
#define SRCAND 0x008800C6UL
#define SRCINVERT 0x00660046UL
#define SRCERASE 0x00440328UL
#define NOTSRCCOPY 0x00330008UL
#define NOTSRCERASE 0x001100A6UL
#define MERGECOPY 0x00C000CAUL
#define MERGEPAINT 0x00BB0226UL
#define PATCOPY 0x00F00021UL
#define PATPAINT 0x00FB0A09UL
#define PATINVERT 0x005A0049UL
#define DSTINVERT 0x00550009UL
#define BLACKNESS 0x00000042UL
#define WHITENESS 0x00FF0062UL

WINAPI_EXPORT BOOL PatBlt(HDC dc, int16_t x, int16_t y, int16_t width, int16_t height, DWORD rop);
WINAPI_EXPORT BOOL BitBlt(HDC destination, int16_t x, int16_t y, int16_t width, int16_t height,
                          HDC source, int16_t srcX, int16_t srcY, DWORD rop);
/* Negative sizes mirror. When shrinking, BLACKONWHITE ANDs the rows and
 * columns that fall together, WHITEONBLACK ORs them, COLORONCOLOR drops
 * them. */
WINAPI_EXPORT BOOL StretchBlt(HDC destination, int16_t x, int16_t y, int16_t width,
                              int16_t height, HDC source, int16_t srcX, int16_t srcY,
                              int16_t srcWidth, int16_t srcHeight, DWORD rop);

/* ---- Text -------------------------------------------------------------*/
#define ETO_GRAYED 0x0001
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

#define DT_TOP 0x0000
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_EXPANDTABS 0x0040
#define DT_TABSTOP 0x0080
#define DT_NOCLIP 0x0100
#define DT_EXTERNALLEADING 0x0200
#define DT_CALCRECT 0x0400
#define DT_NOPREFIX 0x0800
#define DT_INTERNAL 0x1000

/* A count of -1 means a NUL-terminated text (TextOut, ExtTextOut, DrawText,
 * GetTextExtent ...); in OPAQUE mode the text cell is first filled with the
 * background colour. */
WINAPI_EXPORT BOOL TextOut(HDC dc, int16_t x, int16_t y, LPCSTR text, int16_t count);
WINAPI_EXPORT BOOL ExtTextOut(HDC dc, int16_t x, int16_t y, UINT options, const RECT* rect,
                              LPCSTR text, UINT count, const int16_t* dx);
/* Tabs stop at the given positions (relative to tabOrigin); with one
 * position every multiple of it; with none every 8 average character
 * widths. Returns the extent, width in the low word, height in the high. */
WINAPI_EXPORT LONG TabbedTextOut(HDC dc, int16_t x, int16_t y, LPCSTR text, int16_t count,
                                 int16_t tabCount, const int16_t* tabStops, int16_t tabOrigin);
WINAPI_EXPORT DWORD GetTabbedTextExtent(HDC dc, LPCSTR text, int16_t count, int16_t tabCount,
                                        const int16_t* tabStops);
/* DrawText lays the text out in the rectangle: lines break at CR, LF or CR LF
 * (unless DT_SINGLELINE), and with DT_WORDBREAK also between words where a
 * line would pass the right edge. "&" underlines the next character and "&&"
 * gives "&" unless DT_NOPREFIX. DT_TABSTOP takes the characters per tab stop
 * from the high byte of the format. DT_VCENTER and DT_BOTTOM need
 * DT_SINGLELINE. DT_CALCRECT draws nothing and sets the rectangle's right and
 * bottom to the extent of the text. Returns the height of the text. */
WINAPI_EXPORT int16_t DrawText(HDC dc, LPCSTR text, int16_t count, RECT* rect, UINT format);
/* Width in the low word, height in the high word (logical units). */
WINAPI_EXPORT DWORD GetTextExtent(HDC dc, LPCSTR text, int16_t count);
WINAPI_EXPORT BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int16_t count, SIZE* size);
WINAPI_EXPORT BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
/* The face name of the DC's font ("Arial" for an unknown swiss face); copies
 * at most size - 1 characters and returns the number copied. */
WINAPI_EXPORT int16_t GetTextFace(HDC dc, int16_t size, LPSTR faceName);
WINAPI_EXPORT BOOL GetCharWidth(HDC dc, UINT firstChar, UINT lastChar, int16_t* widths);

/* ---- Printing ---------------------------------------------------------
 * A printer DC (driver "PDF") writes each document to a PDF file: STARTDOC
 * opens it, NEWFRAME (or EndPage) ends a page, ENDDOC closes the file,
 * ABORTDOC drops it. The file is named after the document (characters that
 * cannot stand in a file name replaced, at most 64 characters, ".pdf"
 * appended, " (2)", " (3)" ... when the name is taken), in the folder that
 * WIN.INI names in the device's section, key "OutputFolder" (default
 * ~/Documents when it exists, else the home folder); DOCINFO.lpszOutput, when
 * given, is the host path of the file instead. Drawing outside a document is
 * ignored. The page is Letter (2550 x 3300 at 300 per inch) or from the
 * DEVMODE: A4 (2480 x 3508), Legal, portrait or landscape. */
#define NEWFRAME 1
#define ABORTDOC 2
#define NEXTBAND 3
#define SETCOLORTABLE 4
#define GETCOLORTABLE 5
#define FLUSHOUTPUT 6
#define DRAFTMODE 7
#define QUERYESCSUPPORT 8
#define SETABORTPROC 9
#define STARTDOC 10
#define ENDDOC 11
#define GETPHYSPAGESIZE 12
#define GETPRINTINGOFFSET 13
#define GETSCALINGFACTOR 14
#define SETCOPYCOUNT 17
#define GETTECHNOLOGY 20
#define PASSTHROUGH 19

#define SP_NOTREPORTED 0x4000
#define SP_ERROR (-1)
#define SP_APPABORT (-2)
#define SP_USERABORT (-3)
#define SP_OUTOFDISK (-4)
#define SP_OUTOFMEMORY (-5)

/* The abort procedure, registered with PlatformProcId: called with (dc, 0)
 * at every NEWFRAME/EndPage; returning FALSE aborts the document. */
typedef BOOL (*ABORTPROC)(HDC dc, int16_t error);

typedef struct tagDOCINFO {
    int16_t cbSize;
    LPCSTR lpszDocName;
    LPCSTR lpszOutput;
} DOCINFO;

/* Escape: STARTDOC takes the document name (count bytes, or up to its NUL
 * when count is 0 or less); SETABORTPROC takes the abort procedure's FARPROC
 * id in place of the input pointer, as Windows takes the procedure address
 * (input = (LPCSTR)(uintptr_t)procId); QUERYESCSUPPORT reads a 16-bit escape
 * number from the input; GETPHYSPAGESIZE and GETPRINTINGOFFSET write a POINT
 * (the offset is 0, 0: the whole page is printable); SETCOPYCOUNT writes the
 * copies made (1). Results: positive on success, SP_ERROR or an abort code on
 * failure, 0 for an escape the device does not have. */
WINAPI_EXPORT int16_t Escape(HDC dc, int16_t escape, int16_t count, LPCSTR input, void* output);
WINAPI_EXPORT int16_t StartDoc(HDC dc, const DOCINFO* info);
WINAPI_EXPORT int16_t EndDoc(HDC dc);
WINAPI_EXPORT int16_t StartPage(HDC dc);
WINAPI_EXPORT int16_t EndPage(HDC dc);
/* Asks the DC's abort procedure (set by SETABORTPROC or SetAbortProc)
 * whether to go on, calling it with (dc, 0), and returns its answer; TRUE
 * when none is set or for a DC that is not a printer. `reserved` is unused. */
WINAPI_EXPORT BOOL QueryAbort(HDC dc, int16_t reserved);
WINAPI_EXPORT int16_t AbortDoc(HDC dc);
WINAPI_EXPORT int16_t SetAbortProc(HDC dc, FARPROC abortProc);

/* ---- Printer drivers --------------------------------------------------
 * The built-in driver module "PDF" ("PDF.DRV") exports ExtDeviceMode
 * (ordinal 90, also found as "#90") and DeviceMode (ordinal 13, "#13"),
 * reached through LoadLibrary and GetProcAddress. The settings live in
 * WIN.INI in the section named after the device (keys Orientation,
 * PaperSize, Copies). */
#define CCHDEVICENAME 32
#define DM_SPECVERSION 0x30A

#define DM_ORIENTATION 0x00000001L
#define DM_PAPERSIZE 0x00000002L
#define DM_PAPERLENGTH 0x00000004L
#define DM_PAPERWIDTH 0x00000008L
#define DM_SCALE 0x00000010L
#define DM_COPIES 0x00000100L
#define DM_DEFAULTSOURCE 0x00000200L
#define DM_PRINTQUALITY 0x00000400L
#define DM_COLOR 0x00000800L
#define DM_DUPLEX 0x00001000L
#define DM_YRESOLUTION 0x00002000L
#define DM_TTOPTION 0x00004000L

#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define DMPAPER_LETTER 1
#define DMPAPER_LEGAL 5
#define DMPAPER_A4 9
#define DMCOLOR_MONOCHROME 1
#define DMCOLOR_COLOR 2
#define DMDUP_SIMPLEX 1
#define DMTT_BITMAP 1
#define DMTT_DOWNLOAD 2
#define DMTT_SUBDEV 3

typedef struct tagDEVMODE {
    char dmDeviceName[CCHDEVICENAME];
    UINT dmSpecVersion;
    UINT dmDriverVersion;
    UINT dmSize;
    UINT dmDriverExtra;
    DWORD dmFields;
    int16_t dmOrientation;
    int16_t dmPaperSize;
    int16_t dmPaperLength;
    int16_t dmPaperWidth;
    int16_t dmScale;
    int16_t dmCopies;
    int16_t dmDefaultSource;
    int16_t dmPrintQuality;
    int16_t dmColor;
    int16_t dmDuplex;
    int16_t dmYResolution;
    int16_t dmTTOption;
} DEVMODE;

/* ExtDeviceMode modes; 0 asks for the size of the DEVMODE. */
#define DM_UPDATE 1
#define DM_COPY 2
#define DM_PROMPT 4
#define DM_MODIFY 8
#define DM_IN_BUFFER DM_MODIFY
#define DM_IN_PROMPT DM_PROMPT
#define DM_OUT_BUFFER DM_COPY
#define DM_OUT_DEFAULT DM_UPDATE

typedef int16_t (*LPFNDEVMODE)(HWND parent, HINSTANCE driver, DEVMODE* output, LPSTR deviceName,
                               LPSTR port, DEVMODE* input, LPSTR profile, UINT mode);
/* DeviceMode: the driver's setup dialog for the device on the port. */
typedef int16_t (*LPFNDEVICEMODE)(HWND parent, HINSTANCE driver, LPSTR deviceName, LPSTR port);

WINAPI_END

#endif
