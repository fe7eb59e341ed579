#pragma once

#include <QList>
#include <QString>

#include <memory>

class QXIPParameter;

// One row of an effect panel's item list.
struct QXEffectItem {
    enum Kind { Separator, Rule, Title, Presets, TabGroups, PopupMenuGroups, Parameter };
    // The markers a string item may be.
    static inline const QString kQXSeparatorItem = QStringLiteral("kQXSeparatorItem");
    static inline const QString kQXHeaderItem = QStringLiteral("kQXHeaderItem");

    Kind kind = Title;
    QString title;
    std::shared_ptr<QXIPParameter> parameter;

    // A string item: a marker or a title.
    static QXEffectItem fromString(const QString& text);
    static QXEffectItem ofKind(Kind kind) { return { kind, {}, nullptr }; }
    static QXEffectItem ofParameter(const std::shared_ptr<QXIPParameter>& parameter)
    {
        return { Parameter, {}, parameter };
    }

    // Whether a row controller made for `other` serves this item: the same kind, equal
    // titles, parameters of equal identifier; lists of the same kind always match.
    bool matches(const QXEffectItem& other) const;
};

using QXEffectItems = QList<QXEffectItem>;
