#pragma once

#include "QXCore/ImageProcessing/QXParentProtocol.h"
#include "QXCore/ImageProcessing/QXProcessorChildProtocol.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class QXEffectPreset;
class QXIPEffectParametersGroup;
class QXIPParameter;

// One filter step of a layer as panels, presets and twins speak to it: its parameters in the
// engine's order, what the catalogue gives the panels, and the value operations. It is the
// parent of its parameters and a named child of its layer.
class QXImageEffectProtocol : public QXParentProtocol, public QXProcessorChildProtocol {
public:
    virtual QList<std::shared_ptr<QXIPParameter>> parameters() const = 0;
    virtual void resetParams() = 0;
    virtual void resetParamsWithIdentifiers(const QStringList& identifiers) = 0;
    virtual void copyParamsFromEffect(const QXImageEffectProtocol& source) = 0;
    virtual void copyParamsFromEffect(const QXImageEffectProtocol& source, bool overrideNonDefault) = 0;
    // Nothing unless the preset is one of this effect's.
    virtual void activatePreset(const std::shared_ptr<QXEffectPreset>& preset) = 0;
    // Follows `twin` parameter by parameter; false for none or a twin of another shape.
    virtual bool syncWithEffect(const std::shared_ptr<QXImageEffectProtocol>& twin) = 0;
    virtual QString idForPreset() const = 0;
    virtual std::shared_ptr<QXParentProtocol> parent() const = 0;
    virtual void setParent(const std::weak_ptr<QXParentProtocol>& parent) = 0;

    // ---- what the catalogue gives the panels
    virtual QList<std::shared_ptr<QXIPEffectParametersGroup>> tabGroups() const = 0;
    virtual void setTabGroups(const QList<std::shared_ptr<QXIPEffectParametersGroup>>& groups) = 0;
    virtual QList<std::shared_ptr<QXIPEffectParametersGroup>> popupMenuGroups() const = 0;
    virtual void setPopupMenuGroups(const QList<std::shared_ptr<QXIPEffectParametersGroup>>& groups) = 0;
    virtual QString groupsPopupMenuName() const = 0;
    virtual void setGroupsPopupMenuName(const QString& name) = 0;
    virtual QList<std::shared_ptr<QXIPEffectParametersGroup>> groups() const = 0;
    virtual void setGroups(const QList<std::shared_ptr<QXIPEffectParametersGroup>>& groups) = 0;
    virtual QList<std::shared_ptr<QXIPParameter>> ungrouppedParameters() const = 0;
    virtual void setUngrouppedParameters(const QList<std::shared_ptr<QXIPParameter>>& parameters) = 0;
    virtual QList<std::shared_ptr<QXEffectPreset>> presets() const = 0;
    virtual void setPresets(const QList<std::shared_ptr<QXEffectPreset>>& presets) = 0;
    virtual bool separatable() const = 0;
    virtual void setSeparatable(bool separatable) = 0;
    virtual QString selectedPresetId() const = 0;
    virtual void setSelectedPresetId(const QString& identifier) = 0;
    virtual QVariantMap effectInfo() const = 0;
    virtual void setEffectInfo(const QVariantMap& info) = 0;

    virtual quint64 hash() const = 0;
    // A parameter differs from its default or holds optional data.
    virtual bool hasChanges() const = 0;
};
