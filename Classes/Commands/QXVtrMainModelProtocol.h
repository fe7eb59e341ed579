#pragma once

#include <QList>
#include <QUrl>
#include <QVariant>

// The HDR merge's document: creating or cancelling the merge from its sheet, and the brackets
// it merges. A document without it ignores the two HDR commands.
class QXVtrMainModelProtocol {
public:
    virtual ~QXVtrMainModelProtocol() = default;
    virtual void reactionQXUIIdCreateHDR(const QVariant& object) = 0;
    virtual void reactionQXUIIdCancelHDR(const QVariant& object) = 0;
    virtual QList<QUrl> bracketURLs() const = 0;
};
