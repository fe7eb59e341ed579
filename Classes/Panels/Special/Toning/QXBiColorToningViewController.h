#pragma once

#include "Classes/Panels/Effects/Special/QXSegmentModeEffectViewController.h"

#include <QColor>
#include <QHash>
#include <QMetaObject>

class GradientView;
class QColorDialog;
class QXASuperMenu;
class QXContainer;
class QXIPParameter;
class QXSuperMenuItem;

// The bi-color toning panel: Amount and Blend, a swatch and an enable box per colour, the
// current pair, fifteen fixed pairs plus "Custom", and the button of mode 1002 (the
// on-canvas gradient of the active filter model's top-and-bottom effect). Colours are kept
// as HSB components × each parameter's maximum; the parameters are the truth.
class QXBiColorToningViewController : public QXSegmentModeEffectViewController {
public:
    struct Preset {
        qint64 tag;
        QString title;
        QColor top, bottom;
    };
    static const QList<std::optional<Preset>>& presetTable();

    explicit QXBiColorToningViewController(QWidget* parent = nullptr);
    ~QXBiColorToningViewController() override;

    quint64 modeForEffect() const override { return 1002; }
    SettingsMaker effectSettingsClass() const override;
    QString effectSettingsPropertyName() const override { return QStringLiteral("biColorSettings"); }
    QSizeF preferredContentSize() const override;
    void configureEffectItems() override;

    std::shared_ptr<QXASuperMenu> presetsMenu() const { return m_presetsMenu; }
    QXAbstractButton* topColorButton() const { return m_topColorButton; }
    QXAbstractButton* bottomColorButton() const { return m_bottomColorButton; }
    QXAbstractButton* topColorCheckbox() const { return m_topColorCheckbox; }
    QXAbstractButton* bottomColorCheckbox() const { return m_bottomColorCheckbox; }
    GradientView* presetView() const { return m_presetView; }
    // The one colour dialog of the process, wired to the swatch that opened it last.
    static QColorDialog* sharedColorPanel();

    void configureView();
    void updateUI();
    void presetChoosen(QXSuperMenuItem& item);
    void selectMenuItemWithTag(qint64 tag);
    void topColorButtonPressed() { colorButtonPressed(true); }
    void bottomColorButtonPressed() { colorButtonPressed(false); }
    void topColorChanged(const QColor& color) { colorChanged(true, color); }
    void bottomColorChanged(const QColor& color) { colorChanged(false, color); }
    void topColorCheckboxPressed();
    void bottomColorCheckboxPressed();

    void effectViewModelEffectParameterDidChange(QXEffectViewModel*, const QVariantMap&) override { updateUI(); }

protected:
    bool hasRowList() const override { return false; }
    void viewDidLoad() override;

private:
    void setupPresetsMenu();
    void colorButtonPressed(bool top);
    void colorChanged(bool top, const QColor& color);
    QColor colorOf(bool top) const;
    void writeColor(bool top, const QColor& color);
    void setParameter(const QString& identifier, double value);
    std::shared_ptr<QXIPParameter> parameter(const QString& identifier) const { return m_parameters.value(identifier); }

    QHash<QString, std::shared_ptr<QXIPParameter>> m_parameters;
    std::shared_ptr<QXASuperMenu> m_presetsMenu;
    QXContainer* m_amountContainer = nullptr;
    QXContainer* m_blendContainer = nullptr;
    GradientView* m_presetView = nullptr;
    QXAbstractButton* m_presetButton = nullptr;
    QXAbstractButton* m_topColorButton = nullptr;
    QXAbstractButton* m_bottomColorButton = nullptr;
    QXAbstractButton* m_topColorCheckbox = nullptr;
    QXAbstractButton* m_bottomColorCheckbox = nullptr;
    QMetaObject::Connection m_colorConnection;
};
