#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>

// Runs the command of a UI mark or UI id in the document's current mode (or a
// given one), optionally with the object it acts on. Every operation answers
// true when the command was consumed: a command the rules or the live checks
// disable is consumed without effect; a mark without a handler answers false,
// so the caller may act itself. Force skips only the enabled test.
class QXUIReactionProtocol {
public:
    virtual ~QXUIReactionProtocol() = default;

    virtual bool reactionMark(qint64 mark) = 0;
    virtual bool forceReactionMark(qint64 mark) { return reactionMark(mark); }
    virtual bool reactionMarkWithObject(qint64 mark, const QVariant&) { return reactionMark(mark); }
    virtual bool reactionMarkForMode(qint64 mark, quint64, bool, const QVariant& object)
    {
        return reactionMarkWithObject(mark, object);
    }

    virtual bool forceReactionIdentifier(const QString&) { return false; }
    virtual bool reactionIdentifier(const QString& identifier) { return reactionIdentifierWithObject(identifier, {}); }
    virtual bool reactionIdentifierWithObject(const QString&, const QVariant&) { return false; }
    virtual bool reactionIdentifierForMode(const QString& identifier, quint64, bool, const QVariant& object)
    {
        return reactionIdentifierWithObject(identifier, object);
    }

    // Steps an effect parameter of the active layer by `delta` (kept inside its range);
    // false when there is no such parameter.
    virtual bool reactionEffectIdentifier(const QString&, const QString&, double) { return false; }
    virtual bool reactionResetParameter(const QString&, const QString&) { return false; }
};
