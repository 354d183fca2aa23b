#pragma once

#include <QString>

#include <cstdint>

// The records and codes of the TWAIN-shaped conversation between an acquisition client and a
// source manager (ISourceManager). They live in one process and are passed by pointer, never
// written to a file or a wire, so they keep their natural layout. The numbers are the ones the
// scanner protocol gives them, so that traces read the same as on other systems.

using TW_UINT16 = uint16_t;
using TW_UINT32 = uint32_t;
using TW_INT16 = int16_t;
using TW_INT32 = int32_t;
using TW_BOOL = uint16_t;
using TW_MEMREF = void *;

// Data groups.
constexpr TW_UINT32 DG_CONTROL = 0x0001;
constexpr TW_UINT32 DG_IMAGE = 0x0002;

// Data argument types.
constexpr TW_UINT16 DAT_NULL = 0x0000;
constexpr TW_UINT16 DAT_CAPABILITY = 0x0001;
constexpr TW_UINT16 DAT_EVENT = 0x0002;
constexpr TW_UINT16 DAT_IDENTITY = 0x0003;
constexpr TW_UINT16 DAT_PARENT = 0x0004;
constexpr TW_UINT16 DAT_PENDINGXFERS = 0x0005;
constexpr TW_UINT16 DAT_SETUPMEMXFER = 0x0006;
constexpr TW_UINT16 DAT_SETUPFILEXFER = 0x0007;
constexpr TW_UINT16 DAT_STATUS = 0x0008;
constexpr TW_UINT16 DAT_USERINTERFACE = 0x0009;
constexpr TW_UINT16 DAT_IMAGEINFO = 0x0101;
constexpr TW_UINT16 DAT_IMAGEMEMXFER = 0x0103;
constexpr TW_UINT16 DAT_IMAGENATIVEXFER = 0x0104;
constexpr TW_UINT16 DAT_IMAGEFILEXFER = 0x0105;
// This system's own (in the custom range): the scanner's document source by the name the
// scanner gives it ("Flatbed", "Automatic Document Feeder"), MSG_SET with a QString. A name the
// device does not offer is refused (TWCC_BADVALUE) and the device keeps its own.
constexpr TW_UINT16 DAT_DOCUMENTSOURCE = 0x8001;

// Messages.
constexpr TW_UINT16 MSG_NULL = 0x0000;
constexpr TW_UINT16 MSG_GET = 0x0001;
constexpr TW_UINT16 MSG_GETDEFAULT = 0x0003;
constexpr TW_UINT16 MSG_SET = 0x0006;
constexpr TW_UINT16 MSG_RESET = 0x0007;
constexpr TW_UINT16 MSG_XFERREADY = 0x0101;
constexpr TW_UINT16 MSG_CLOSEDSREQ = 0x0102;
constexpr TW_UINT16 MSG_OPENDSM = 0x0301;
constexpr TW_UINT16 MSG_CLOSEDSM = 0x0302;
constexpr TW_UINT16 MSG_OPENDS = 0x0401;
constexpr TW_UINT16 MSG_CLOSEDS = 0x0402;
constexpr TW_UINT16 MSG_USERSELECT = 0x0403;
constexpr TW_UINT16 MSG_DISABLEDS = 0x0501;
constexpr TW_UINT16 MSG_ENABLEDS = 0x0502;
constexpr TW_UINT16 MSG_PROCESSEVENT = 0x0601;
constexpr TW_UINT16 MSG_ENDXFER = 0x0701;

// Return codes.
constexpr TW_UINT16 TWRC_SUCCESS = 0;
constexpr TW_UINT16 TWRC_FAILURE = 1;
constexpr TW_UINT16 TWRC_CHECKSTATUS = 2;
constexpr TW_UINT16 TWRC_CANCEL = 3;
constexpr TW_UINT16 TWRC_DSEVENT = 4;
constexpr TW_UINT16 TWRC_NOTDSEVENT = 5;
constexpr TW_UINT16 TWRC_XFERDONE = 6;

// Condition codes (DAT_STATUS).
constexpr TW_UINT16 TWCC_SUCCESS = 0;
constexpr TW_UINT16 TWCC_BUMMER = 1;
constexpr TW_UINT16 TWCC_LOWMEMORY = 2;
constexpr TW_UINT16 TWCC_NODS = 3;
constexpr TW_UINT16 TWCC_OPERATIONERROR = 5;
constexpr TW_UINT16 TWCC_BADCAP = 6;
constexpr TW_UINT16 TWCC_BADPROTOCOL = 9;
constexpr TW_UINT16 TWCC_BADVALUE = 10;
constexpr TW_UINT16 TWCC_SEQERROR = 11;

// Capabilities and their item types.
constexpr TW_UINT16 ICAP_PIXELTYPE = 0x0101;
constexpr TW_UINT16 ICAP_XFERMECH = 0x0103;
constexpr TW_UINT16 ICAP_BRIGHTNESS = 0x1101;
constexpr TW_UINT16 ICAP_CONTRAST = 0x1103;
constexpr TW_UINT16 ICAP_XRESOLUTION = 0x1118;
constexpr TW_UINT16 ICAP_YRESOLUTION = 0x1119;
constexpr TW_UINT16 TWTY_INT16 = 0x0001;
constexpr TW_UINT16 TWTY_UINT16 = 0x0004;
constexpr TW_UINT16 TWTY_FIX32 = 0x0007;
constexpr TW_UINT16 TWON_ONEVALUE = 5;

// Pixel types (ICAP_PIXELTYPE) and transfer mechanisms (ICAP_XFERMECH).
constexpr TW_UINT16 TWPT_BW = 0;
constexpr TW_UINT16 TWPT_GRAY = 1;
constexpr TW_UINT16 TWPT_RGB = 2;
constexpr TW_UINT16 TWSX_NATIVE = 0;
constexpr TW_UINT16 TWSX_FILE = 1;
constexpr TW_UINT16 TWSX_MEMORY = 2;

// Memory flags of a transfer buffer.
constexpr TW_UINT32 TWMF_APPOWNS = 0x0001;
constexpr TW_UINT32 TWMF_POINTER = 0x0008;

// Supported groups of an identity.
constexpr TW_UINT32 DF_APP_GROUPS = DG_CONTROL | DG_IMAGE;

// A fixed-point number: whole part and a fraction of 1/65536.
struct TW_FIX32
{
    TW_INT16 Whole = 0;
    TW_UINT16 Frac = 0;
};

// value x 65536 rounded half away from zero, split into whole part (upper 16 bits of the
// product, signed) and fraction (lower 16 bits).
TW_FIX32 FloatToFix32(double value);
double Fix32ToFloat(TW_FIX32 fix);
// The 32-bit item of a one-value container: whole part in the lower, fraction in the upper
// 16 bits.
TW_UINT32 Fix32ToItem(TW_FIX32 fix);
TW_FIX32 ItemToFix32(TW_UINT32 item);

struct TW_VERSION
{
    TW_UINT16 MajorNum = 0;
    TW_UINT16 MinorNum = 0;
    TW_UINT16 Language = 0;
    TW_UINT16 Country = 0;
    QString Info;
};

// An application's or a source's identity. Id 0 with an empty ProductName names the source
// manager's default source.
struct TW_IDENTITY
{
    TW_UINT32 Id = 0;
    TW_VERSION Version;
    TW_UINT16 ProtocolMajor = 0;
    TW_UINT16 ProtocolMinor = 0;
    TW_UINT32 SupportedGroups = 0;
    QString Manufacturer;
    QString ProductFamily;
    QString ProductName;
};

// MSG_ENABLEDS: whether the source shows its own dialog, modally, over which window (a window
// handle of the message layer; the source posts its events there).
struct TW_USERINTERFACE
{
    TW_BOOL ShowUI = 0;
    TW_BOOL ModalUI = 0;
    int32_t hParent = 0;
};

struct TW_PENDINGXFERS
{
    // The count of a source that does not know how many pictures are still to come (-1).
    static constexpr TW_UINT16 kUnknown = 0xFFFF;
    TW_UINT16 Count = 0;
    TW_UINT32 Reserved = 0;
};

struct TW_STATUS
{
    TW_UINT16 ConditionCode = 0;
    TW_UINT16 Reserved = 0;
};

// MSG_SET of a capability: a one-value container.
struct TW_ONEVALUE
{
    TW_UINT16 ItemType = 0;
    TW_UINT32 Item = 0;
};

struct TW_CAPABILITY
{
    TW_UINT16 Cap = 0;
    TW_UINT16 ConType = 0;
    TW_ONEVALUE *hContainer = nullptr;
};

struct MSG;

// DAT_EVENT / MSG_PROCESSEVENT: a message the window received, and what the source made of it.
struct TW_EVENT
{
    MSG *pEvent = nullptr;
    TW_UINT16 TWMessage = MSG_NULL;
};

struct TW_IMAGEINFO
{
    TW_FIX32 XResolution;
    TW_FIX32 YResolution;
    TW_INT32 ImageWidth = 0;
    TW_INT32 ImageLength = 0;
    TW_INT16 SamplesPerPixel = 0;
    TW_INT16 BitsPerPixel = 0;
    TW_INT16 PixelType = 0;
};

struct TW_SETUPMEMXFER
{
    TW_UINT32 MinBufSize = 0;
    TW_UINT32 MaxBufSize = 0;
    TW_UINT32 Preferred = 0;
};

struct TW_MEMORY
{
    TW_UINT32 Flags = 0;
    TW_UINT32 Length = 0;
    TW_MEMREF TheMem = nullptr;
};

struct TW_IMAGEMEMXFER
{
    TW_UINT16 Compression = 0;
    TW_UINT32 BytesPerRow = 0;
    TW_UINT32 Columns = 0;
    TW_UINT32 Rows = 0;
    TW_UINT32 XOffset = 0;
    TW_UINT32 YOffset = 0;
    TW_UINT32 BytesWritten = 0;
    TW_MEMORY Memory;
};

struct TW_SETUPFILEXFER
{
    QString FileName;
    TW_UINT16 Format = 0;
};
