/*
 * Defines the vocabulary that commands travel in. One list pairs each UI id with its integer mark,
 * and whoever needs both expands it with a macro of their own: the enumeration is made that way
 * here, and the source file expands the same list into the table of names, so the two cannot drift
 * apart. The class adds the hot-key table, which leads from a character and a modifier mask to one
 * of these marks, and the table of mode names. It holds no state, so the tables can be asked for
 * in any order.
 */
#pragma once

#include <QMap>
#include <QString>

// The command vocabulary: every UI id with its mark, written once here and
// expanded into the mark enumeration and the id table alike.
#define QXUI_ID_LIST(X)                                                                                      \
    X(QXUIIdNotFound, -1)                                                                                    \
    X(QXUIIdSelectClone, 100) X(QXUIIdSelectTransform, 101) X(QXUIIdSelectErase, 102)                       \
    X(QXUIIdSelectDenoise, 103) X(QXUIIdSelectGradient, 104) X(QXUIIdSelectRadial, 105)                     \
    X(QXUIIdSelectBrush, 106) X(QXUIIdCrop, 107) X(QXUIIdCreateHDR, 108) X(QXUIIdCancelHDR, 109)            \
    X(QXUIIdHisto, 110) X(QXUIIdOpenDocument, 111) X(QXUIIdPresetsFolder, 112)                              \
    X(QXUIIdWorkspacesFolder, 113) X(QXUIIdBatch, 114) X(QXUIIdShare, 115) X(QXUIIdZoomIn, 116)             \
    X(QXUIIdZoomOut, 117) X(QXUIIdZoomOriginalSize, 118) X(QXUIIdZoomFit, 119)                              \
    X(QXUIIdZoomPopup, 120) X(QXUIIdZoom25, 121) X(QXUIIdZoom50, 122) X(QXUIIdZoom100, 123)                 \
    X(QXUIIdZoom200, 124) X(QXUIIdZoom300, 125) X(QXUIIdZoom600, 126) X(QXUIIdZoom1200, 127)                \
    X(QXUIIdZoomToggle, 128) X(QXUIIdSingleViewMode, 129)                                                   \
    X(QXUIIdQuickCompareKeyDown, 130) X(QXUIIdQuickCompareKeyUp, 131) X(QXUIIdQuickCompare, 132)            \
    X(QXUIIdToggleCompare, 133) X(QXUIIdUndo, 134) X(QXUIIdRedo, 135) X(QXUIIdHistory, 136)                 \
    X(QXUIIdHistorySelectLevel, 137) X(QXUIIdHistoryRefresh, 138) X(QXUIIdExportToImage, 139)               \
    X(QXUIIdTransformApply, 140) X(QXUIIdLayersVisible, 141) X(QXUIIdPresetsVisible, 142)                   \
    X(QXUIIdAdjustersVisible, 143) X(QXUIIdAllFiltersReset, 144) X(QXUIIdAllFiltersCollapse, 145)           \
    X(QXUIIdAllFiltersExpand, 146) X(QXUIIdAllFiltersRemove, 147) X(QXUIIdFilterEnable, 148)                \
    X(QXUIIdFilterAdd, 149)                                                                                  \
    X(QXUIIdFilterReset, 150) X(QXUIIdFilterDelete, 151) X(QXUIIdChangeFilterCatalogVisibility, 152)        \
    X(QXUIIdHideFilterCatalog, 153) X(QXUIIdPresetSelect, 154) X(QXUIIdLayersMergeVisible, 155)             \
    X(QXUIIdLayersMergeAll, 156) X(QXUIIdLayersChangeSelect, 157) X(QXUIIdLayersCreateStampedLayer, 158)    \
    X(QXUIIdLayerDelete, 159)                                                                                \
    X(QXUIIdLayerRasterize, 160) X(QXUIIdLayerDisable, 161) X(QXUIIdBlendSubMenu, 162)                      \
    X(QXUIIdMaskSubbarMenu, 163) X(QXUIIdMaskEnable, 164) X(QXUIIdMaskShow, 165)                            \
    X(QXUIIdMaskCreateLuminosity, 166) X(QXUIIdMaskClear, 167) X(QXUIIdMaskInvert, 168)                     \
    X(QXUIIdMaskFill, 169)                                                                                   \
    X(QXUIIdMaskCopy, 170) X(QXUIIdMaskPaste, 171) X(QXUIIdMaskDelete, 172) X(QXUIIdBrushSubbarMenu, 173)   \
    X(QXUIIdBrushContextMenu, 174) X(QXUIIdBrushSizeInc, 175) X(QXUIIdBrushSizeDec, 176)                    \
    X(QXUIIdBrushSoftInc, 177) X(QXUIIdBrushSoftDec, 178) X(QXUIIdBrushApply, 179)                          \
    X(QXUIIdBrushSelectDraw, 180) X(QXUIIdBrushSelectErase, 181) X(QXUIIdBrushModeAndSelectErase, 182)      \
    X(QXUIIdBrushModeAndSelectDraw, 183) X(QXUIIdRadialInvert, 184) X(QXUIIdRadialApply, 185)               \
    X(QXUIIdGradientApply, 186) X(QXUIIdCropApply, 187) X(QXUIIdCloneApply, 188) X(QXUIIdEraseApply, 189)   \
    X(QXUIIdPenAdjustRadius, 190) X(QXUIIdPenAdjustOpacity, 191) X(QXUIIdEnterReaction, 192)                \
    X(QXUIIdEscReaction, 193) X(QXUIIdBackspaceReaction, 194) X(QXUIIdChangeModeReaction, 195)              \
    X(QXUIIdDoneReaction, 196) X(QXUIIdResetReaction, 197) X(QXUIIdDodgeBurnLightenDarken, 198)             \
    X(QXUIIdSpecialFilterLensCorrection, 199)                                                                \
    X(QXUIIdSpecialFilterTransform, 200) X(QXUIIdAddOriginalImageLayer, 201)                                \
    X(QXUIIdAddBracketItemImageLayer, 202) X(QXUIIdMaskFeather, 204) X(QXUIIdMaskDensity, 205)              \
    X(QXUIIdToggleFullScreen, 206) X(QXUIIdToggleFullScreenPreview, 207) X(QXUIIdCropLeft, 208)             \
    X(QXUIIdCropRight, 209)                                                                                  \
    X(QXUIIdCropUp, 210) X(QXUIIdCropDown, 211) X(QXUIIdCropRotate, 212) X(QXUIIdCropAspectRatio, 213)      \
    X(QXUIIdResetCropRotate, 214) X(QXUIIdAdjustCropSize, 215) X(QXUIIdResetCropSize, 216)                  \
    X(QXUIIdChangeBrushState, 217) X(QXUIIdBrushReset, 218) X(QXUIIdChangeBrushSize, 219)                   \
    X(QXUIIdChangeBrushOpacity, 220) X(QXUIIdChangeBrushSoftnes, 221) X(QXUIIdResetEffectParameter, 222)    \
    X(QXUIIdWindowOrderFront, 223) X(QXUIIdChangeRadialGradientSize, 224)                                   \
    X(QXUIIdChangeRadialGradientFeather, 225) X(QXUIIdChangeRadialGradientRotate, 226)                      \
    X(QXUIIdChangeRadialGradientHeight, 227) X(QXUIIdChangeRadialGradientWidth, 228)                        \
    X(QXUIIdRadialGradientMoveLeft, 229)                                                                     \
    X(QXUIIdRadialGradientMoveRight, 230) X(QXUIIdRadialGradientMoveUp, 231)                                \
    X(QXUIIdRadialGradientMoveDown, 232) X(QXUIIdChangeGradientSize, 233) X(QXUIIdChangeGradientRotate, 234) \
    X(QXUIIdGradientMoveLeft, 235) X(QXUIIdGradientMoveRight, 236) X(QXUIIdGradientMoveUp, 237)             \
    X(QXUIIdGradientMoveDown, 238) X(QXUIIdApplyPreset, 239)                                                \
    X(QXUIIdApplyPresetGroup, 240) X(QXUIIdChangePresetAmount, 241) X(QXUIIdResetPresetAmount, 242)         \
    X(QXUIIdChangeFilterTab, 243)

// Turns one list entry into one enumerator: X(QXUIIdUndo, 134) becomes QXUIIdUndo = 134, and C++
// allows the comma left after the last one. A new command needs one more X entry with a mark not
// yet taken. The compiler accepts two enumerators of equal value, but the id table would then keep
// one name only, and a switch with a case for both would not compile. The marks skip 203, so they
// cannot be walked as a dense range. The macro is undefined right after its use to keep the name
// out of files that include this header.
#define QXUI_ID_ENUM_ENTRY(name, mark) name = mark,
// A UI mark: the integer a command travels as. -1 is no command.
enum QXUIMark : qint64 { QXUI_ID_LIST(QXUI_ID_ENUM_ENTRY) };
#undef QXUI_ID_ENUM_ENTRY

// The three tables of the vocabulary. Each call builds a new table from
// constants; the interface service asks once and keeps the result.
class QXUIConst {
public:
    // Modifier masks of the hot-key table (Command is Ctrl here, see QXModifierFlags).
    static constexpr quint64 kNoModifier = 0;
    // Bit 17. The modifier masks are built from single bits, so they combine by OR, but the
    // hot-key table uses the combined value as a map key. Shift is therefore part of the binding
    // and not a variant of the plain key: '[' alone gives the smaller brush and '[' with this mask
    // the lower softness.
    static constexpr quint64 kShift = 0x20000;
    // Bit 20. A row with this mask stands for Command and no other modifier: 'b' under it gives
    // QXUIIdBatch, while 'b' under kNoModifier gives QXUIIdSelectBrush.
    static constexpr quint64 kCommand = 0x100000;
    // The OR of the two masks above: 0x20000 | 0x100000 = 0x120000. It is a key of its own in the
    // inner map and is not found through its parts, so 'z' with both modifiers gives redo and
    // never falls back to the undo stored under kCommand.
    static constexpr quint64 kCommandShift = 0x120000;
    // Bit 23, apart from the Shift and Command bits, so it can be combined with either. A mask
    // that carries it equals none of the masks in the hot-key table, so the bit has to be cleared
    // before a lookup there can match.
    static constexpr quint64 kFunctionKey = 0x800000;

    // Mark → UI id: -1 and the 143 command marks.
    static QMap<qint64, QString> uiIdDict();
    // Character → (exact modifier mask → mark): 27 characters, 32 bindings.
    static QMap<quint16, QMap<quint64, qint64>> hotKeyDict();
    // Mode number → mode name: 23 modes (8 and 1004 have none).
    static QMap<quint64, QString> modeDict();
};
