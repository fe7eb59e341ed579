#pragma once

#include "QXCore/ImageProcessing/Effects/QXEffectPresetParameter.h"

#include <QImage>
#include <QList>
#include <QString>

// A catalogue preset of one effect: a name, an icon and the values it sets.
class QXEffectPresetProtocol {
public:
    virtual ~QXEffectPresetProtocol() = default;

    virtual QString identifier() const = 0;
    virtual void setIdentifier(const QString& identifier) = 0;
    virtual QString name() const = 0;
    virtual void setName(const QString& name) = 0;
    virtual QImage icon() const = 0;
    virtual void setIcon(const QImage& icon) = 0;
    virtual QList<QXEffectPresetParameter> parameters() const = 0;
    virtual void setParameters(const QList<QXEffectPresetParameter>& parameters) = 0;
};
