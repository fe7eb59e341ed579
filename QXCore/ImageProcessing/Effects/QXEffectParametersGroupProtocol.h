#pragma once

#include <QList>
#include <QString>

#include <memory>

class QXIPParameter;

// Parameters a panel shows together (a tab, a pop-up entry, a plain group).
class QXEffectParametersGroupProtocol {
public:
    virtual ~QXEffectParametersGroupProtocol() = default;

    // Parameter by parameter, by position; positions the shorter group lacks stay.
    virtual void copyParamsFromTabGroup(const QXEffectParametersGroupProtocol& source, bool overrideNonDefault) = 0;
    virtual QString name() const = 0;
    virtual void setName(const QString& name) = 0;
    virtual QList<std::shared_ptr<QXIPParameter>> parameters() const = 0;
    virtual void setParameters(const QList<std::shared_ptr<QXIPParameter>>& parameters) = 0;
    virtual bool selectedByDefault() const = 0;
    virtual void setSelectedByDefault(bool selected) = 0;
};
