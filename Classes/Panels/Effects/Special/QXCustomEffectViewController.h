#pragma once

#include "Classes/Panels/Effects/EffectPanel/QXEffectViewController.h"

#include <QHash>
#include <QString>

#include <optional>

#include <memory>

class QXContainer;
class QXIPLayer;
class QXIPParameter;
class QXParamViewController;

// The base of the special panels that place their own controls: any parameter of the
// filter is found by identifier and its control put into a container of the panel, and a
// frame is drawn while the filter is the edited layer.
class QXCustomEffectViewController : public QXEffectViewController {
public:
    using ParamDict = QHash<QString, std::shared_ptr<QXIPParameter>>;

    explicit QXCustomEffectViewController(QWidget* parent = nullptr);
    ~QXCustomEffectViewController() override;

    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    // The frame's inset on either side: 2 while selected, 1 otherwise.
    int selectionConstant() const { return m_selected ? 2 : 1; }

    void configureEffectItems() override;

    // Identifier → parameter of the effect and of every effect of the filter; on a clash the
    // parameter met last on the walk wins. Rebuilt after every configureEffectItems.
    const ParamDict& paramDict();
    static void addParametersFromLayer(const std::shared_ptr<QXIPLayer>& layer, ParamDict& dictionary);

    // Puts the control of that parameter into the container; a kept control moves to the
    // (possibly new) parameter of that identifier and stays where it is.
    void configureContainer(QXContainer* container, const QString& paramIdentifier);
    QXParamViewController* paramViewControllerForIdentifier(const QString& identifier) const;
    void setParamViewController(QXParamViewController* controller, const QString& identifier);

    void effectViewModelEditedLayerDidChange(QXEffectViewModel*) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected = false;
    std::optional<ParamDict> m_paramDict;
    QHash<QString, QPointer<QXParamViewController>> m_paramControllers;
};
