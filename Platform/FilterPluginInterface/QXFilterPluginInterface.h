/* The filter plug-in interface: the one definition the editor's plug-in host
 * and our own host filter plug-in build against. Plain C so that a plug-in
 * written in C can include it. Every multi-byte value is in host order; only
 * the resource file (see QXPSRSRCParser) is big-endian. */
#ifndef QX_FILTER_PLUGIN_INTERFACE_H
#define QX_FILTER_PLUGIN_INTERFACE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QX_FOURCC(a, b, c, d) \
    ((int32_t)(((uint32_t)(a) << 24) | ((uint32_t)(b) << 16) | ((uint32_t)(c) << 8) | (uint32_t)(d)))

typedef int16_t OSErr;
typedef int32_t SPErr;
typedef uint8_t Boolean;

/* Selectors, in the order a host calls them (the editor never calls About). */
enum {
    filterSelectorAbout = 0,
    filterSelectorParameters = 1,
    filterSelectorPrepare = 2,
    filterSelectorStart = 3,
    filterSelectorContinue = 4,
    filterSelectorFinish = 5
};

/* Answers. */
enum {
    noErr = 0,
    paramErr = -50,
    memFullErr = -108,
    userCanceledErr = -128,
    writErr = -19,
    readErr = -19,
    errAEDescNotFound = -1715,
    errMissingParameter = -1715,
    filterBadParameters = -30100,
    errPlugInHostInsufficient = -2096
};
#define kSPNoError 0
#define kSPUnimplementedError QX_FOURCC('!', 'I', 'M', 'P')  /* 0x21494D50 */
#define kPIPluginFileLocationResult QX_FOURCC('P', '!', 'F', 'd')

/* Signatures and property keys. */
#define kPhotoshopSignature QX_FOURCC('8', 'B', 'I', 'M')
#define kFilterPackageType QX_FOURCC('8', 'B', 'F', 'M')
#define propPlugInIdentifier QX_FOURCC('p', 'l', 'i', 'p')
#define propTitle QX_FOURCC('t', 'i', 't', 'l')
#define propEXIFData QX_FOURCC('E', 'X', 'I', 'F')

#define plugInModeRGBColor 3
#define plugInModeRGB48 11

/* Suite names the basic suite answers to. */
#define kPIPropertySuite "Photoshop Property Suite for Plug-ins"
#define kSPPluginsSuite "SP Plug-ins Suite"
#define kPIActionDescriptorSuite "df135115-c769-11d0-8079-00c04fd7ec47"
#define kPIActionReferenceSuite "df135117-c769-11d0-8079-00c04fd7ec47"
#define kPIColorSpaceSuite "Photoshop ColorSpace Suite for Plug-ins"
#define kPIGetPathSuite "Photoshop GetPath Suite for Plug-ins"
#define kPIUIHooksSuite "Photoshop UIHooks Suite for Plug-ins"

typedef struct VRect { int32_t top, left, bottom, right; } VRect;
typedef struct Rect16 { int16_t top, left, bottom, right; } Rect16;
typedef struct Point16 { int16_t v, h; } Point16;
typedef struct VPoint { int32_t v, h; } VPoint;

/* A handle is an opaque host record; reach its bytes only through lock. */
typedef struct QXPIHandleRecord* Handle;

typedef Handle (*NewPIHandleProc)(int32_t size);
typedef void (*DisposePIHandleProc)(Handle h);
typedef int32_t (*GetPIHandleSizeProc)(Handle h);
typedef OSErr (*SetPIHandleSizeProc)(Handle h, int32_t newSize);
typedef char* (*LockPIHandleProc)(Handle h, Boolean moveHigh);
typedef void (*UnlockPIHandleProc)(Handle h);
typedef void (*RecoverSpaceProc)(int32_t size);
typedef void (*DisposeRegularHandleProc)(Handle h);

typedef struct HandleProcs {
    int16_t handleProcsVersion;
    int16_t numHandleProcs;
    NewPIHandleProc newProc;
    DisposePIHandleProc disposeProc;
    GetPIHandleSizeProc getSizeProc;
    SetPIHandleSizeProc setSizeProc;
    LockPIHandleProc lockProc;
    UnlockPIHandleProc unlockProc;
    RecoverSpaceProc recoverSpaceProc;
    DisposeRegularHandleProc disposeRegularHandleProc;
} HandleProcs;

typedef OSErr (*GetPropertyProc)(
    int32_t signature, int32_t key, int32_t index, intptr_t* simpleProperty, Handle* complexProperty);
typedef OSErr (*SetPropertyProc)(
    int32_t signature, int32_t key, int32_t index, intptr_t simpleProperty, Handle complexProperty);

typedef struct PropertyProcs {
    int16_t propertyProcsVersion;
    int16_t numPropertyProcs;
    GetPropertyProc getPropertyProc;
    SetPropertyProc setPropertyProc;
} PropertyProcs;

typedef struct SPBasicSuite {
    SPErr (*AcquireSuite)(const char* name, int32_t version, const void** suite);
    SPErr (*ReleaseSuite)(const char* name, int32_t version);
    int32_t (*IsEqual)(const char* token1, const char* token2);
    SPErr (*AllocateBlock)(size_t size, void** block);
    SPErr (*FreeBlock)(void* block);
    SPErr (*ReallocateBlock)(void* block, size_t newSize, void** newblock);
    SPErr (*Undefined)(void);
} SPBasicSuite;

/* A generic entry of a suite table; only the entries the host fills are named. */
typedef SPErr (*QXSuiteEntry)(void);

typedef struct SPPluginsSuite {
    QXSuiteEntry entries[8];
    SPErr (*GetPluginFileLocation)(void* plugin, void* fileLocation);  /* ninth */
    QXSuiteEntry more[8];
} SPPluginsSuite;

typedef struct PIActionDescriptor_t* PIActionDescriptor;
typedef struct PSActionDescriptorProcs {
    QXSuiteEntry entries1[4];
    OSErr (*HasKey)(PIActionDescriptor descriptor, uint32_t key, Boolean* hasKey);  /* fifth */
    QXSuiteEntry entries2[35];
    OSErr (*HandleToDescriptor)(Handle h, PIActionDescriptor* descriptor);  /* forty-first */
    QXSuiteEntry more[16];
} PSActionDescriptorProcs;

typedef struct PSColorSpaceSuite1 {
    QXSuiteEntry entries1[6];
    SPErr (*Convert8)(int32_t inputCSpace, int32_t outputCSpace, void* colorArray, int16_t count);  /* seventh */
    QXSuiteEntry entries2[7];
    SPErr (*ConvertToMonitorRGB)(int32_t inputCSpace, void* inputData, void* outputData, int16_t count);  /* fifteenth */
    QXSuiteEntry more[4];
} PSColorSpaceSuite1;

typedef void (*ProcessEventProc)(void* event);
typedef SPErr (*PluginNameProc)(void* plugin, void* name);

typedef struct PSPixelMap PSPixelMap;
typedef OSErr (*DisplayPixelsProc)(
    const PSPixelMap* source, const VRect* srcRect, int32_t dstRow, int32_t dstCol, void* platformContext);
typedef void (*ProgressProc)(int32_t done, int32_t total);
typedef Boolean (*TestAbortProc)(void);
typedef OSErr (*AdvanceStateProc)(void);

typedef struct PSUIHooksSuite1 {
    ProcessEventProc processEvent;
    DisplayPixelsProc displayPixels;
    ProgressProc progressBar;
    TestAbortProc testAbort;
    intptr_t (*MainAppWindow)(void);
    SPErr (*SetCursor)(int32_t cursor);
    uint32_t (*TickCount)(void);
    PluginNameProc GetPluginName;
} PSUIHooksSuite1;

struct PSPixelMap {
    int32_t version;
    VRect bounds;
    int32_t imageMode;
    int32_t rowBytes;
    int32_t colBytes;
    int32_t planeBytes;
    void* baseAddr;
};

/* Scripting: a descriptor is a host handle the plug-in reads and writes only
 * through these procedures. Keys are four-character codes; a key array ends with 0. */
typedef uint32_t DescriptorKeyID;
typedef uint32_t DescType;
typedef DescriptorKeyID* DescriptorKeyIDArray;
typedef Handle PIDescriptorHandle;
typedef struct PIOpaqueReadDescriptor* PIReadDescriptor;
typedef struct PIOpaqueWriteDescriptor* PIWriteDescriptor;

#define typeAlias QX_FOURCC('a', 'l', 'i', 's')

typedef PIReadDescriptor (*OpenReadDescriptorProc)(PIDescriptorHandle descriptor, DescriptorKeyIDArray keys);
typedef OSErr (*CloseReadDescriptorProc)(PIReadDescriptor token);
typedef Boolean (*GetKeyProc)(PIReadDescriptor token, DescriptorKeyID* key, DescType* type, int32_t* flags);
typedef OSErr (*GetAliasProc)(PIReadDescriptor token, Handle* alias);
typedef PIWriteDescriptor (*OpenWriteDescriptorProc)(void);
typedef OSErr (*CloseWriteDescriptorProc)(PIWriteDescriptor token, PIDescriptorHandle* newDescriptor);
typedef OSErr (*PutAliasProc)(PIWriteDescriptor token, DescriptorKeyID key, Handle alias);

typedef struct ReadDescriptorProcs {
    int16_t readDescriptorProcsVersion;
    int16_t numReadDescriptorProcs;
    OpenReadDescriptorProc openReadDescriptorProc;
    CloseReadDescriptorProc closeReadDescriptorProc;
    GetKeyProc getKeyProc;
    QXSuiteEntry entries1[5]; /* integer, float, unit float, boolean, text */
    GetAliasProc getAliasProc;
    QXSuiteEntry more[12];
} ReadDescriptorProcs;

typedef struct WriteDescriptorProcs {
    int16_t writeDescriptorProcsVersion;
    int16_t numWriteDescriptorProcs;
    OpenWriteDescriptorProc openWriteDescriptorProc;
    CloseWriteDescriptorProc closeWriteDescriptorProc;
    QXSuiteEntry entries1[5]; /* integer, float, unit float, boolean, text */
    PutAliasProc putAliasProc;
    QXSuiteEntry more[12];
} WriteDescriptorProcs;

/* playInfo: whether the host plays an action back with dialogs. */
enum { plugInDialogDontDisplay = 0, plugInDialogDisplay = 1, plugInDialogSilent = 2 };
/* recordInfo: how the host records the filter's dialog. */
enum { plugInDialogOptional = 0, plugInDialogRequired = 1, plugInDialogNone = 2 };

typedef struct PIDescriptorParameters {
    int16_t descriptorParametersVersion;
    int16_t playInfo;
    int16_t recordInfo;
    PIDescriptorHandle descriptor;
    WriteDescriptorProcs* writeDescriptorProcs;
    ReadDescriptorProcs* readDescriptorProcs;
} PIDescriptorParameters;

/* What selector 0 (About) is handed instead of the host record. */
typedef struct AboutRecord {
    void* platformData;
    SPBasicSuite* sSPBasic;
    void* plugInRef;
    char reserved[244];
} AboutRecord;

typedef struct BigDocumentStruct {
    int32_t PluginUsing32BitCoordinates;
    VPoint imageSize32;
    VRect filterRect32;
    VRect inRect32;
    VRect outRect32;
    VRect maskRect32;
    VPoint wholeSize32;
} BigDocumentStruct;

/* The host record: what the host knows about the run and what the plug-in asks for. */
typedef struct FilterRecord {
    int32_t serialNumber;
    TestAbortProc abortProc;
    ProgressProc progressProc;
    Handle parameters;
    Point16 imageSize;
    int16_t planes;
    Rect16 filterRect;
    int32_t maxSpace;
    int32_t bufferSpace;
    Rect16 inRect;
    int16_t inLoPlane, inHiPlane;
    Rect16 outRect;
    int16_t outLoPlane, outHiPlane;
    void* inData;
    int32_t inRowBytes;
    void* outData;
    int32_t outRowBytes;
    Boolean isFloating, haveMask, autoMask;
    Rect16 maskRect;
    void* maskData;
    int32_t maskRowBytes;
    int32_t imageHRes, imageVRes;
    int16_t imageMode;
    int32_t inputRate, maskRate;
    int16_t inTileHeight, inTileWidth;
    int16_t outTileHeight, outTileWidth;
    int32_t hostSig;
    AdvanceStateProc advanceState;
    HandleProcs* handleProcs;
    PropertyProcs* propertyProcs;
    DisplayPixelsProc displayPixels;
    int16_t depth;
    int32_t inColumnBytes, inPlaneBytes;
    int32_t outColumnBytes, outPlaneBytes;
    PIDescriptorParameters* descriptorParameters;
    Boolean canUseICCProfiles;
    void* iCCprofileData;
    int32_t iCCprofileSize;
    SPBasicSuite* sSPBasic;
    void* plugInRef;
    BigDocumentStruct* bigDocumentData;
    char reserved[256];  /* room for fields the host does not serve */
} FilterRecord;

/* The entry point a filter exports under the name its resources give ("mi64"). */
typedef void (*QXFilterPluginEntry)(int16_t selector, FilterRecord* filterRecord, intptr_t* data, int16_t* result);

#ifdef __cplusplus
}
#endif

#endif
