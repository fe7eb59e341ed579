/*
 * Shows a debug form of check boxes and number fields and passes edits to its view model.
 * configureUI builds the widgets and wires them to the handlers, reloadUI copies the model's
 * values into them, and the handlers carry changes the other way. The widgets must exist before
 * reloadUI can fill them. Reloading is kept from triggering the handlers, so showing a value does
 * not count as changing it.
 */
#include "Classes/Document/Periphery/Debug/QXZevDebugViewController.h"

#include "Classes/Document/Periphery/Debug/QXZevDebugViewModel.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// A field that holds no number hands 0 to the setter, read through single precision.
double fieldValue(const QLineEdit* field)
{
    // QString::toFloat reads in the C locale whatever the system uses: "1.5" gives 1.5, while
    // "1,5" is no number and gives 0.
    return static_cast<double>(field->text().trimmed().toFloat());
}

void setChecked(QCheckBox* box, bool on)
{
    // Without the blocker, setChecked would emit toggled and the handler would call the model's
    // change method during a mere reload.
    const QSignalBlocker block(box);
    box->setChecked(on);
}

void setNumber(QLineEdit* field, double value)
{
    // Needs no blocker, since setText does not emit editingFinished. QString::number writes six
    // significant digits, so a float 0.1 shows as 0.1 and not with its rounding tail.
    field->setText(QString::number(static_cast<float>(value)));
}

} // namespace

QXZevDebugViewController::QXZevDebugViewController(QWidget* parent) : QXAbstractViewController(parent)
{
    setObjectName(QStringLiteral("QXZevDebugViewController"));
}

QXZevDebugViewModel* QXZevDebugViewController::debugViewModel() const
{
    // Null when there is no view model or it is of another type, so callers check the result.
    return dynamic_cast<QXZevDebugViewModel*>(viewModel().get());
}

void QXZevDebugViewController::configureUI()
{
    // Constructing the layout with this installs it on the widget, and a widget takes one layout,
    // so this must not run twice.
    auto* form = new QFormLayout(this);
    const auto box = [this, form](const QString& title, void (QXZevDebugViewController::*action)()) {
        auto* check = new QCheckBox(title, this);
        // The new state carried by toggled is dropped, because the handlers call model methods
        // that take no argument.
        connect(check, &QCheckBox::toggled, this, [this, action] { (this->*action)(); });
        form->addRow(check);
        return check;
    };
    const auto field = [this, form](const QString& title, void (QXZevDebugViewController::*action)()) {
        auto* edit = new QLineEdit(this);
        // Fires on Return or when the field loses focus, so a half-typed number does not reach the
        // model.
        connect(edit, &QLineEdit::editingFinished, this, [this, action] { (this->*action)(); });
        form->addRow(title, edit);
        return edit;
    };
    m_showFPSButton = box(tr("Show FPS"), &QXZevDebugViewController::onChangeShowFPSFlag);
    m_fastRAWButton = box(tr("Fast RAW opening"), &QXZevDebugViewController::onChangeFastRAWFlag);
    m_showDevelopButton = box(tr("Show develop filters"), &QXZevDebugViewController::onChangeShowDevelopFilters);
    m_enableLowResButton = box(tr("Low-resolution pass first"), &QXZevDebugViewController::onEnableLowRes);
    m_retinaScale = field(tr("Retina scale"), &QXZevDebugViewController::onChangeRetinaScale);
    m_nonRetinaScale = field(tr("Non-retina scale"), &QXZevDebugViewController::onChangeNonRetinaScale);
    m_minSideLengthField = field(tr("Min side length"), &QXZevDebugViewController::onChangeMinSideLength);
    m_maxSideLength = field(tr("Max side length"), &QXZevDebugViewController::onChangeMaxSideLength);
    m_lcpStatusLabel = new QLabel(this);
    form->addRow(m_lcpStatusLabel);
    auto* reset = new QPushButton(tr("Reset to Defaults"), this);
    connect(reset, &QPushButton::clicked, this, &QXZevDebugViewController::onResetToDefaults);
    form->addRow(reset);
}

void QXZevDebugViewController::reloadUI()
{
    const QXZevDebugViewModel* model = debugViewModel();
    // The first check box stands for the whole form: configureUI creates it before the others, and
    // without it there is nothing to fill.
    if (!model || !m_showFPSButton)
        return;
    setChecked(m_fastRAWButton, model->fastRAWEnabled());
    setChecked(m_showFPSButton, model->isShowFPS());
    setChecked(m_showDevelopButton, model->isDevelopFiltersShown());
    setChecked(m_enableLowResButton, model->isLowResEnabled());
    setNumber(m_retinaScale, model->lowResRetinaScale());
    setNumber(m_nonRetinaScale, model->lowResNonRetinaScale());
    setNumber(m_minSideLengthField, model->minSideLength());
    setNumber(m_maxSideLength, model->maxSideLength());
    // A missing lens profile model reads the same as a profile that is not available.
    const bool found = model->lcpModel() && model->lcpModel()->lcpAvailable();
    // Inserts nothing when found and "not " with its own trailing space otherwise, so one format
    // serves both cases.
    m_lcpStatusLabel->setText(LcpStatusFormat.arg(found ? QString() : QStringLiteral("not ")));
}

// Expands to a complete if statement with its own semicolon, which is why the uses below have
// none. The call's arguments sit inside the if, so a field is read only when a model is there.
#define QX_WITH_MODEL(call)                                                                                          \
    if (QXZevDebugViewModel* model = debugViewModel())                                                               \
        model->call;

void QXZevDebugViewController::onEnableLowRes() { QX_WITH_MODEL(changeLowResEnabledFlag()) }
void QXZevDebugViewController::onChangeShowDevelopFilters() { QX_WITH_MODEL(changeShowDevelopFilters()) }
void QXZevDebugViewController::onChangeShowFPSFlag() { QX_WITH_MODEL(changeShowFpsFlag()) }
void QXZevDebugViewController::onChangeFastRAWFlag() { QX_WITH_MODEL(changeFastRawOpeningFlag()) }
// The text is converted by fieldValue, so clearing the field sends 0 to the model; the three
// handlers below do the same.
void QXZevDebugViewController::onChangeRetinaScale() { QX_WITH_MODEL(setLowResRetinaScale(fieldValue(m_retinaScale))) }
void QXZevDebugViewController::onChangeNonRetinaScale() { QX_WITH_MODEL(setLowResNonRetinaScale(fieldValue(m_nonRetinaScale))) }
void QXZevDebugViewController::onChangeMinSideLength() { QX_WITH_MODEL(setMinSideLength(fieldValue(m_minSideLengthField))) }
void QXZevDebugViewController::onChangeMaxSideLength() { QX_WITH_MODEL(setMaxSideLength(fieldValue(m_maxSideLength))) }
// Changes the model alone; the widgets show the defaults once reloadUI runs.
void QXZevDebugViewController::onResetToDefaults() { QX_WITH_MODEL(resetToDefaults()) }
