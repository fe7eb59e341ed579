#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <optional>

// What a control or menu item bound to a UI mark looks like and whether its
// command may run: hidden, enabled, change of mode first, title and key
// equivalent. Variants without a mode ask about the document's current mode,
// variants without an object pass none. A title or key equivalent of nothing
// keeps the item's own.
class QXUIValidatorProtocol {
public:
    virtual ~QXUIValidatorProtocol() = default;

    virtual std::optional<QString> titleMark(qint64 mark) { return titleMarkWithObject(mark, QVariant()); }
    virtual std::optional<QString> titleMarkWithObject(qint64, const QVariant&) { return std::nullopt; }
    virtual std::optional<QString> titleMarkForMode(qint64 mark, quint64) { return titleMark(mark); }

    virtual std::optional<QString> keyEquivalentMark(qint64) { return std::nullopt; }
    virtual std::optional<QString> keyEquivalentMarkForMode(qint64 mark, quint64) { return keyEquivalentMark(mark); }

    virtual bool changeModeMark(qint64) { return false; }
    virtual bool changeModeMarkForMode(qint64 mark, quint64) { return changeModeMark(mark); }

    virtual bool hiddenMark(qint64 mark) = 0;
    virtual bool hiddenMarkForMode(qint64 mark, quint64) { return hiddenMark(mark); }

    virtual bool enabledMark(qint64 mark) = 0;
    virtual bool enabledMarkWithObject(qint64 mark, const QVariant&) { return enabledMark(mark); }
    // `object` is what the command would act on (a layer for layer and mask menus), or none.
    virtual bool enabledMarkForMode(qint64 mark, quint64, const QVariant& object)
    {
        return enabledMarkWithObject(mark, object);
    }
};
