#pragma once

#include "Classes/Commands/QXMainModelContent.h"
#include "Frameworks/QXServices/UI/Base/QXUIValidatorProtocol.h"

// A document's answers for its controls and menu items: the per-mode rules of the
// interface service, then the live checks against the document (history, zoom
// limits, export readiness, masks, brush limits, editability of the active layer).
class QXUIValidator : public QXUIValidatorProtocol, public QXMainModelContent {
public:
    std::optional<QString> titleMark(qint64 mark) override;
    std::optional<QString> titleMarkWithObject(qint64 mark, const QVariant& object) override;
    std::optional<QString> titleMarkForMode(qint64 mark, quint64 mode) override;

    std::optional<QString> keyEquivalentMark(qint64 mark) override;
    std::optional<QString> keyEquivalentMarkForMode(qint64 mark, quint64 mode) override;

    bool changeModeMark(qint64 mark) override;
    bool changeModeMarkForMode(qint64 mark, quint64 mode) override;

    bool hiddenMark(qint64 mark) override;
    bool hiddenMarkForMode(qint64 mark, quint64 mode) override;

    bool enabledMark(qint64 mark) override;
    bool enabledMarkWithObject(qint64 mark, const QVariant& object) override;
    bool enabledMarkForMode(qint64 mark, quint64 mode, const QVariant& object) override;

private:
    bool liveCheck(qint64 mark, const QVariant& object);
    // The brush tool of the current mode (not the asked mode) at its limits.
    bool brushLimitAllows(qint64 mark);
};

// Titles of the marks that carry live text; nothing for the others. The mode plays no part.
class QXUIValidatorTitle {
public:
    static std::optional<QString> titleMark(qint64 mark, quint64 mode, QXMainModelProtocol* mainModel,
                                            const QVariant& object);
};

// Key equivalents of marks, with the German keyboard's own table.
class QXUIValidatorKeyEquivalent {
public:
    static std::optional<QString> keyEquivalentMark(qint64 mark, quint64 mode);
    static std::optional<QString> keyEquivalentMark(qint64 mark, quint64 mode, const QString& languageCode);
    static std::optional<QString> DEkeyEquivalentMark(qint64 mark, quint64 mode);
};
