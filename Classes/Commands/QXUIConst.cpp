/*
 * Builds three lookup tables from constants: mark to id name, key character and modifier mask to
 * mark, and mode number to mode name. The id table expands the list in the header and so follows
 * it by itself, while the hot keys and modes are written out by hand and need an edit here when
 * they change.
 */
#include "Classes/Commands/QXUIConst.h"

QMap<qint64, QString> QXUIConst::uiIdDict()
{
    QMap<qint64, QString> table;
// The # operator turns the id into text: X(QXUIIdUndo, 134) becomes an insert of 134 with
// "QXUIIdUndo". Since insert replaces, two ids with one mark would leave only the later name.
#define QXUI_ID_TABLE_ENTRY(name, mark) table.insert(mark, QStringLiteral(#name));
    QXUI_ID_LIST(QXUI_ID_TABLE_ENTRY)
#undef QXUI_ID_TABLE_ENTRY
    return table;
}

// Character first, then mask: 'z' holds undo under 0x100000 and redo under 0x120000, and has no
// entry for a bare 'z'. Both '+' and '=' hold zoom in under Command.
QMap<quint16, QMap<quint64, qint64>> QXUIConst::hotKeyDict()
{
    struct Binding {
        quint16 character;
        quint64 modifiers;
        qint64 mark;
    };
    // In the order of the character: Enter and Return, Escape, zoom, compare,
    // brush steps (the bracket and the brace both reach the softness marks),
    // tool selections, undo and redo, Delete.
    static constexpr Binding kBindings[] = {
        { 3, kNoModifier, QXUIIdEnterReaction },
        { 13, kNoModifier, QXUIIdEnterReaction },
        { 27, kNoModifier, QXUIIdEscReaction },
        { '+', kCommand, QXUIIdZoomIn },
        { '-', kCommand, QXUIIdZoomOut },
        { '0', kCommand, QXUIIdZoomFit },
        { '1', kCommand, QXUIIdZoomOriginalSize },
        { ';', kNoModifier, QXUIIdToggleCompare },
        { '=', kCommand, QXUIIdZoomIn },
        { '[', kNoModifier, QXUIIdBrushSizeDec },
        { '[', kShift, QXUIIdBrushSoftDec },
        { '\\', kNoModifier, QXUIIdQuickCompareKeyDown },
        { ']', kNoModifier, QXUIIdBrushSizeInc },
        { ']', kShift, QXUIIdBrushSoftInc },
        { 'b', kNoModifier, QXUIIdSelectBrush },
        { 'b', kCommand, QXUIIdBatch },
        { 'd', kCommand, QXUIIdSelectDenoise },
        { 'e', kCommand, QXUIIdSelectErase },
        { 'g', kNoModifier, QXUIIdSelectGradient },
        { 'i', kCommand, QXUIIdMaskInvert },
        { 'j', kCommand, QXUIIdSelectClone },
        { 'l', kCommand, QXUIIdChangeFilterCatalogVisibility },
        { 'o', kCommand, QXUIIdOpenDocument },
        { 'r', kNoModifier, QXUIIdSelectRadial },
        { 't', kCommand, QXUIIdSelectTransform },
        { 'x', kNoModifier, QXUIIdDodgeBurnLightenDarken },
        { 'z', kCommand, QXUIIdUndo },
        { 'z', kCommandShift, QXUIIdRedo },
        { '{', kShift, QXUIIdBrushSoftDec },
        { '}', kShift, QXUIIdBrushSoftInc },
        { 127, kNoModifier, QXUIIdBackspaceReaction },
        { 127, kCommand, QXUIIdMaskClear },
    };
    QMap<quint16, QMap<quint64, qint64>> table;
    // The first row of a character creates its inner map and later rows join it, so both '[' rows
    // share one. A repeated pair of character and mask would silently keep the later mark.
    for (const Binding& binding : kBindings)
        table[binding.character].insert(binding.modifiers, binding.mark);
    return table;
}

// The numbers are literals, so a mode added or renumbered among the QXMode constants must be
// changed here too.
QMap<quint64, QString> QXUIConst::modeDict()
{
    return {
        { 0, QStringLiteral("QXModeUnknown") },
        { 1, QStringLiteral("QXModeBrush") },
        { 2, QStringLiteral("QXModeHand") },
        { 3, QStringLiteral("QXModeClone") },
        { 4, QStringLiteral("QXModeTransform") },
        { 5, QStringLiteral("QXModeErase") },
        { 6, QStringLiteral("QXModeDenoise") },
        { 7, QStringLiteral("QXModeCrop") },
        { 9, QStringLiteral("QXModeGradient") },
        { 10, QStringLiteral("QXModeRadial") },
        { 99, QStringLiteral("QXModeOnboarding") },
        { 100, QStringLiteral("QXModeLoad") },
        { 200, QStringLiteral("QXModeHDRMerge") },
        { 300, QStringLiteral("QXModeDocumentSwitch") },
        { 500, QStringLiteral("QXModeTransit") },
        { 1001, QStringLiteral("QXModeVingette") },
        { 1002, QStringLiteral("QXModeBiColor") },
        { 1003, QStringLiteral("QXModeDodgeBurn") },
        { 1005, QStringLiteral("QXModeAdjGradient") },
        { 1006, QStringLiteral("QXModePipette") },
        { 1007, QStringLiteral("QXModeFilterLensCorrection") },
        { 1008, QStringLiteral("QXModeFilterTransform") },
        { 1009, QStringLiteral("QXModeSunLightRays") },
    };
}
