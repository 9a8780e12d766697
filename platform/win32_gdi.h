/* Graphics calls (GDI32) of our Linux platform layer: DIB sections, palettes, memory and
   metafile device contexts, and classic metafiles as real WMF bytes. Records whose bytes
   matter keep their Win32 layouts; those holding a pointer have the 64-bit layout here. */
#ifndef PLATFORM_WIN32_GDI_H
#define PLATFORM_WIN32_GDI_H

#include "platform/win32_base.h"

#ifdef __cplusplus
extern "C" {
#endif
#ifdef __GNUC__
#pragma GCC visibility push(default)
#endif

/* Bitmaps. */
#define BI_RGB 0
#define BI_BITFIELDS 3
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

typedef struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight; /* negative: rows from the top down */
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER;
typedef struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;
typedef struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
} BITMAPINFO;
typedef struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits; /* null for a bitmap that is not a DIB section */
} BITMAP;
typedef struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
} DIBSECTION;
/* Checked by the C++ sources (C89 has no static_assert). */
#ifdef __cplusplus
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");
static_assert(sizeof(RGBQUAD) == 4, "RGBQUAD is 4 bytes");
#endif

/* Palettes. */
typedef struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
} PALETTEENTRY;
typedef PALETTEENTRY* LPPALETTEENTRY;
typedef struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1]; /* palNumEntries entries in all */
} LOGPALETTE;
#ifdef __cplusplus
static_assert(sizeof(LOGPALETTE) == 8, "LOGPALETTE is 8 bytes");
#endif

/* The header of a classic metafile: 9 words, packed on 2-byte boundaries. */
#pragma pack(push, 2)
typedef struct METAHEADER {
    WORD mtType;       /* 1 in memory, 2 on disk */
    WORD mtHeaderSize; /* in words: 9 */
    WORD mtVersion;    /* 0x300 */
    DWORD mtSize;      /* the whole metafile, in words */
    WORD mtNoObjects;  /* slots of the object table */
    DWORD mtMaxRecord; /* the largest record, in words */
    WORD mtNoParameters;
} METAHEADER;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(METAHEADER) == 18, "METAHEADER is 18 bytes");
#endif

/* Record functions of the metafiles written and played here. */
#define META_SETSTRETCHBLTMODE 0x0107
#define META_SETWINDOWORG 0x020B
#define META_SETWINDOWEXT 0x020C
#define META_REALIZEPALETTE 0x0035
#define META_SELECTPALETTE 0x0234
#define META_CREATEPALETTE 0x00F7
#define META_DELETEOBJECT 0x01F0
#define META_DIBBITBLT 0x0940

/* Object types, stock objects, modes, raster operations. */
#define OBJ_DC 3
#define OBJ_METADC 4
#define OBJ_PAL 5
#define OBJ_BITMAP 7
#define OBJ_METAFILE 9
#define OBJ_MEMDC 10
#define DEFAULT_PALETTE 15
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define MM_TEXT 1
#define SRCCOPY 0x00CC0020u
#define GDI_ERROR 0xFFFFFFFFu

/* A DIB section of info's size: BI_RGB, 24 bits, rows bottom-up (positive height) or
   top-down (negative), each row ((width * 24 + 31) / 32) * 4 bytes, all zero. Its pixel
   address goes to *bits when bits is given. Returns null, with *bits null, for any other
   format, a width or height of 0, a negative width, a section handle, or more than
   2^31 - 1 bytes of pixels; dc is not used. */
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);

/* Deletes a bitmap or a palette. TRUE and nothing done for a stock object; FALSE for
   one still selected into a memory device context, and for anything else. */
BOOL DeleteObject(HGDIOBJ object);

/* Fills buffer with what describes object and returns the bytes written: for a bitmap a
   BITMAP, or for a DIB section given room for one a DIBSECTION (height positive either
   way); for a palette its WORD entry count. With a null buffer, the size a BITMAP or a
   WORD needs. 0 for too small a buffer or another kind of handle. */
int GetObjectA(HANDLE object, int bufferSize, LPVOID buffer);
#define GetObject GetObjectA

/* OBJ_BITMAP, OBJ_PAL, OBJ_MEMDC, OBJ_METADC or OBJ_METAFILE; 0 for no live object. */
DWORD GetObjectType(HGDIOBJ object);

/* The stock DEFAULT_PALETTE (the 20 static system colours); null for any other index. */
HGDIOBJ GetStockObject(int index);

/* A new palette of the record's entries (flags kept); null for a null record. */
HPALETTE CreatePalette(const LOGPALETTE* record);

/* Copies count entries from start into entries and returns how many were copied; with
   null entries, returns the palette's entry count. 0 for a handle that is not a palette. */
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries);

/* Selects palette into dc and returns the one selected before. On a metafile device
   context it records the palette's creation and selection and returns a placeholder
   handle that is not a palette, as Wine does. Null for a bad palette or dc. */
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);

/* Realises dc's palette: a memory device context has no palette device, so 0 entries
   are mapped; on a metafile device context the call is recorded and returns 1.
   GDI_ERROR for a bad dc. */
UINT RealizePalette(HDC dc);

/* A new memory device context for dc (null or a memory device context) holding the
   shared stock 1 x 1 monochrome bitmap, the default palette, BLACKONWHITE, MM_TEXT and
   window origin (0, 0). Null for a metafile device context or a bad handle. */
HDC CreateCompatibleDC(HDC dc);

/* The bitmap (OBJ_BITMAP) or palette (OBJ_PAL) selected into a memory device context. */
HGDIOBJ GetCurrentObject(HDC dc, UINT type);

/* Selects a bitmap into a memory device context and returns the bitmap it held. Null
   for a bitmap selected into another device context, for anything that is not a
   bitmap, and for any device context that is not a memory device context. */
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);

/* Deletes a memory or metafile device context; the bitmap and palette selected into it
   live on. FALSE for a bad handle. */
BOOL DeleteDC(HDC dc);

/* Sets the stretching mode (BLACKONWHITE to HALFTONE) and returns the one before; a
   metafile device context records it and returns 1. 0 for a bad dc or mode (with
   ERROR_INVALID_PARAMETER for a mode above HALFTONE). */
int SetStretchBltMode(HDC dc, int mode);

/* Sets the window origin; the one before goes to *previous when given. A metafile
   device context records it (y first) and leaves *previous alone. FALSE for a bad dc. */
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous);

/* Sets the window extent. Under MM_TEXT, the only mapping mode here, a memory device
   context keeps its extent of 1 x 1 and reports it in *previous; a metafile device
   context records it (height first). FALSE for a bad dc. */
BOOL SetWindowExtEx(HDC dc, int width, int height, LPSIZE previous);

/* Copies width x height pixels from source (a memory device context) at (sourceX,
   sourceY) to dc at (x, y), with SRCCOPY only, clipped to both bitmaps. A negative
   extent is turned round as Wine turns it: the rectangle then ends just past the given
   coordinate. A metafile device context records one META_DIBBITBLT holding the
   source's whole bitmap as a bottom-up DIB of its own bit count, with the coordinates
   as given. FALSE for another raster operation or a bad handle. */
BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop);

/* Starts a memory metafile (file null; disk metafiles are not supported and give null
   with ERROR_NOT_SUPPORTED) and returns its device context. */
HDC CreateMetaFileA(LPCSTR file);

/* Ends the recording: appends the end record, fills the header and deletes dc. Returns
   the metafile, or null for a dc that is not a metafile device context (left alone);
   a recording that cannot be finished gives null and is deleted all the same. */
HMETAFILE CloseMetaFile(HDC dc);

/* Deletes a metafile. FALSE with ERROR_INVALID_HANDLE for anything else. */
BOOL DeleteMetaFile(HMETAFILE metafile);

/* Copies up to bufferSize bytes of the metafile into buffer and returns the count; with
   a null buffer, returns the metafile's size in bytes. 0 for a bad handle. */
UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT bufferSize, LPVOID buffer);

/* A memory metafile of size bytes of data, which must be even in number and start with
   a memory metafile header (type 1, 9 words, version 0x300); null with
   ERROR_INVALID_DATA otherwise. All the bytes are kept, and the header's mtSize is set
   to count them. */
HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data);

/* Plays the metafile's records onto a memory device context: stretching mode, window
   origin and extent, palettes (created, selected, realised, deleted) and
   META_DIBBITBLT SRCCOPY with a 1, 4, 8, 24 or 32-bit DIB; others are skipped. The
   palette selected before is selected again and the records' objects are deleted.
   FALSE for a bad metafile or a dc that is not a memory device context. */
BOOL PlayMetaFile(HDC dc, HMETAFILE metafile);

#ifdef __GNUC__
#pragma GCC visibility pop
#endif
#ifdef __cplusplus
}
#endif

#endif
