#include "Classes/Export/QXExportOptionsView.h"

#include "Classes/Export/QXExportHelper.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Controls/QXPopUpButton.h"
#include "Frameworks/QXServices/UI/Controls/QXSSliderView.h"
#include "Platform/QXUserDefaults.h"
#include "QXCore/Services/ImageIO/QXImageDestination.h"
#include "QXCore/Services/ImageIO/QXImagePropertyKeys.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

namespace key = qximageproperty;

QXUserDefaults& defaults()
{
    return QXUserDefaults::standard();
}

void store(const QString& name, const QVariant& value)
{
    defaults().setValue(name, value);
    defaults().synchronize();
}

QString localized(const char* text)
{
    return QXSLocalization::localizedStringForKey(QString::fromUtf8(text));
}

QXPopUpButton* popUp(QWidget* parent, const std::vector<std::pair<const char*, qint64>>& items)
{
    auto* button = new QXPopUpButton(parent);
    auto* menu = new QMenu(button);
    for (const auto& [title, tag] : items)
        menu->addAction(localized(title))->setData(tag);
    button->setPopUpMenu(menu);
    return button;
}

int rowOf(const QXPopUpButton* button)
{
    return button->popUpMenu() ? int(button->popUpMenu()->actions().indexOf(button->selectedItem())) : -1;
}

void selectRow(QXPopUpButton* button, int row)
{
    const QList<QAction*> items = button->popUpMenu()->actions();
    if (row >= 0 && row < items.size())
        button->setSelectedItem(items[row]);
}

void selectTitle(QXPopUpButton* button, const QString& title)
{
    for (QAction* item : button->popUpMenu()->actions())
        if (item->text() == title)
            button->setSelectedItem(item);
}

QString selectedTitle(const QXPopUpButton* button)
{
    return button->selectedItem() ? button->selectedItem()->text() : QString();
}

qint64 fieldValue(const QLineEdit* field)
{
    return field->text().toLongLong();
}

qint64 limitedSide(qint64 value)
{
    return std::clamp<qint64>(value, qint64(QXExportHelper::kMinimumSide), qint64(QXExportHelper::kMaximumSide));
}

void setTextColor(QLineEdit* field, bool red)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, red ? QColor(Qt::red) : field->parentWidget()->palette().color(QPalette::Text));
    field->setPalette(palette);
}

QString sizeString(const QSizeF& size)
{
    return QStringLiteral("{%1, %2}").arg(size.width()).arg(size.height());
}

std::optional<QSizeF> sizeFromString(const QString& text)
{
    QString inner = text.trimmed();
    if (!inner.startsWith(QChar('{')) || !inner.endsWith(QChar('}')))
        return std::nullopt;
    const QStringList parts = inner.mid(1, inner.size() - 2).split(QChar(','));
    if (parts.size() != 2)
        return std::nullopt;
    bool okW = false, okH = false;
    const double w = parts[0].trimmed().toDouble(&okW), h = parts[1].trimmed().toDouble(&okH);
    if (!okW || !okH)
        return std::nullopt;
    return QSizeF(w, h);
}

} // namespace

void QXExportOptionsSizeTextField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    QTimer::singleShot(0, this, &QLineEdit::selectAll);
}

QXExportOptionsView* QXExportOptionsView::exportOptionsViewWithMetadata(const QVariantMap& metadata,
                                                                        const QString& saveType, quint64 depth,
                                                                        qint64 imageWidth, qint64 imageHeight)
{
    auto* view = new QXExportOptionsView();
    view->initializeWithMetadata(metadata, saveType, depth, imageWidth, imageHeight);
    return view;
}

QXExportOptionsView::QXExportOptionsView(QWidget* parent)
    : QWidget(parent), m_popUpButton(new QXPopUpButton(this)), m_tabView(new QStackedWidget(this)),
      m_qualitySlider(new QXSSliderView(this)),
      m_compressionPopUpButton(popUp(this, {{"None", 1}, {"LZW", 5}, {"ZIP", 8}})),
      m_depthPopUpButton(popUp(this, {{"8 bits/channel", 8}, {"16 bits/channel", 16}})),
      m_colorSpacePopUpButton(popUp(this, {{"sRGB", 1}, {"Adobe RGB", 2}, {"ProPhoto RGB", 3}})),
      m_resolutionTextField(new QLineEdit(this)),
      m_resolutionUnitsPopupButton(popUp(this, {{"pixels/cm", 3}, {"pixels/inch", 2}})),
      m_dimensionsPopup(popUp(this, {{"Original Size", 0}, {"Long Side", 1}, {"Short Side", 2}, {"Dimensions", 3}})),
      m_widthTextField(new QXExportOptionsSizeTextField(this)),
      m_heightTextField(new QXExportOptionsSizeTextField(this)), m_xView(new QLabel(QStringLiteral("×"), this)),
      m_sizeLabel(new QLabel(localized("px"), this)),
      m_sharpenLevelPopup(popUp(this, {{"No Sharpening", 0}, {"Low", 1}, {"Medium", 2}, {"High", 3}}))
{
    auto* form = new QFormLayout(this);
    form->setContentsMargins(12, 8, 12, 8);
    form->addRow(localized("Format:"), m_popUpButton);

    m_tabView->addWidget(new QWidget(m_tabView));
    auto* qualityPage = new QWidget(m_tabView);
    auto* qualityLayout = new QHBoxLayout(qualityPage);
    qualityLayout->setContentsMargins(0, 0, 0, 0);
    m_qualitySlider->setMinimumValue(0);
    m_qualitySlider->setMaximumValue(100);
    m_qualitySlider->setTitle(localized("Quality"));
    qualityLayout->addWidget(m_qualitySlider);
    m_tabView->addWidget(qualityPage);
    auto* tiffPage = new QWidget(m_tabView);
    auto* tiffLayout = new QGridLayout(tiffPage);
    tiffLayout->setContentsMargins(0, 0, 0, 0);
    tiffLayout->addWidget(new QLabel(localized("Compression:"), tiffPage), 0, 0);
    tiffLayout->addWidget(m_compressionPopUpButton, 0, 1, 1, 2);
    tiffLayout->addWidget(new QLabel(localized("Depth:"), tiffPage), 1, 0);
    tiffLayout->addWidget(m_depthPopUpButton, 1, 1, 1, 2);
    tiffLayout->addWidget(new QLabel(localized("Resolution:"), tiffPage), 2, 0);
    tiffLayout->addWidget(m_resolutionTextField, 2, 1);
    tiffLayout->addWidget(m_resolutionUnitsPopupButton, 2, 2);
    m_tabView->addWidget(tiffPage);
    form->addRow(m_tabView);
    form->addRow(localized("Color Space:"), m_colorSpacePopUpButton);

    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(m_dimensionsPopup);
    sizeRow->addWidget(m_widthTextField);
    sizeRow->addWidget(m_xView);
    sizeRow->addWidget(m_heightTextField);
    sizeRow->addWidget(m_sizeLabel);
    form->addRow(localized("Size:"), sizeRow);
    form->addRow(localized("Sharpen:"), m_sharpenLevelPopup);

    m_resolutionTextField->setValidator(new QIntValidator(1, 100000, m_resolutionTextField));
    for (QLineEdit* field : {static_cast<QLineEdit*>(m_widthTextField), static_cast<QLineEdit*>(m_heightTextField)}) {
        field->setValidator(new QIntValidator(0, std::numeric_limits<int>::max(), field));
        field->setMaximumWidth(80);
        connect(field, &QLineEdit::textEdited, this, [this, field] { controlTextDidChange(field); });
        connect(field, &QLineEdit::editingFinished, this, [this] { sizeValuesChanged(); });
    }
    connect(m_resolutionTextField, &QLineEdit::textEdited, this,
            [this] { controlTextDidChange(m_resolutionTextField); });

    m_popUpButton->setAction([this](QXPopUpButton* sender) { typeDidChange(sender); });
    m_colorSpacePopUpButton->setAction([this](QXPopUpButton* sender) { typeDidChange(sender); });
    m_compressionPopUpButton->setAction([this](QXPopUpButton*) { compressionDidChange(); });
    m_depthPopUpButton->setAction([this](QXPopUpButton*) { depthDidChange(); });
    m_resolutionUnitsPopupButton->setAction([this](QXPopUpButton*) { resolutionUnitDidChange(); });
    m_dimensionsPopup->setAction([this](QXPopUpButton*) { resizePopupChangedValue(); });
    m_sharpenLevelPopup->setAction([this](QXPopUpButton*) { sharpenPopupChangedValue(); });
    m_qualitySlider->setDidChangeBlock([this](double value) {
        m_imageProperties.insert(key::LossyCompressionQuality, value / 100.0);
        store(kPreviousExportQualityKey, value / 100.0);
    });
}

void QXExportOptionsView::initializeWithMetadata(const QVariantMap& metadata, const QString& type, quint64 depth,
                                                 qint64 width, qint64 height)
{
    m_metadata = metadata;
    m_imageProperties = QXExportHelper::mutableImagePropertiesForProperties(metadata);
    const QString candidate = type.isEmpty() ? defaults().stringForKey(kPreviousExportImageTypeKey) : type;

    if (defaults().value(kPreviousExportColorSpaceKey).isValid())
        selectTitle(m_colorSpacePopUpButton, defaults().stringForKey(kPreviousExportColorSpaceKey));
    else
        selectRow(m_colorSpacePopUpButton, 0);
    if (defaults().value(kPreviousExportQualityKey).isValid())
        m_imageProperties.insert(key::LossyCompressionQuality, defaults().doubleForKey(kPreviousExportQualityKey));
    if (defaults().value(kPreviousExportCompressionKey).isValid())
        selectTitle(m_compressionPopUpButton, defaults().stringForKey(kPreviousExportCompressionKey));
    else
        selectRow(m_compressionPopUpButton, 1);

    if (metadata.contains(key::TIFFDictionary)) {
        const QVariantMap tiff = metadata.value(key::TIFFDictionary).toMap();
        const bool both = tiff.contains(key::TIFFXResolution) && tiff.contains(key::TIFFYResolution);
        changeResolutionValue(both ? std::optional<qint64>(qint64(tiff.value(key::TIFFXResolution).toDouble()))
                                   : std::nullopt);
        changeResolutionUnitValue(tiff.contains(key::TIFFResolutionUnit)
                                      ? std::optional<qint64>(tiff.value(key::TIFFResolutionUnit).toLongLong())
                                      : std::nullopt);
    } else {
        changeResolutionValue(std::nullopt);
        changeResolutionUnitValue(std::nullopt);
    }

    const QStringList types = QXImageDestination::saveTypes();
    m_type = types.contains(candidate) ? candidate : QXImageDestination::TypeJPEG;
    store(kPreviousExportImageTypeKey, m_type);
    auto* menu = new QMenu(m_popUpButton);
    const QStringList names = QXImageDestination::readableSaveTypesForSaveTypes(types);
    for (int i = 0; i < names.size(); ++i)
        menu->addAction(names[i])->setData(i);
    m_popUpButton->setPopUpMenu(menu);
    selectRow(m_popUpButton, int(types.indexOf(m_type)));
    typeDidChange(m_popUpButton);

    m_qualitySlider->setValue(m_imageProperties.value(key::LossyCompressionQuality).toDouble() * 100.0);
    compressionDidChange();
    if (defaults().value(kPreviousExportDepthKey).isValid())
        selectTitle(m_depthPopUpButton, defaults().stringForKey(kPreviousExportDepthKey));
    else
        selectRow(m_depthPopUpButton, depth == 8 ? 0 : 1);
    if (defaults().value(kPreviousExportSharpenLevelKey).isValid())
        m_sharpenLevelPopup->selectItemWithTag(defaults().integerForKey(kPreviousExportSharpenLevelKey));
    else
        selectRow(m_sharpenLevelPopup, 0);
    if (defaults().value(kPreviousExportDimensionTypeKey).isValid())
        m_dimensionsPopup->selectItemWithTag(defaults().integerForKey(kPreviousExportDimensionTypeKey));
    else
        selectRow(m_dimensionsPopup, 0);

    m_origWidth = width;
    m_origHeight = height;
    validateWidthAndHeightLabels();
    m_previousResizeType = resizeType();
}

void QXExportOptionsView::addViewToSavePanel(QFileDialog* panel)
{
    if (!panel)
        return;
    panel->setOption(QFileDialog::DontUseNativeDialog);
    setParent(panel);
    if (auto* grid = qobject_cast<QGridLayout*>(panel->layout()))
        grid->addWidget(this, grid->rowCount(), 0, 1, grid->columnCount());
    restrictPanel();
}

void QXExportOptionsView::restrictPanel()
{
    auto* panel = qobject_cast<QFileDialog*>(parentWidget());
    if (!panel)
        return;
    const QString extension = QXImageDestination::fileExtensionForType(m_type);
    const QString name = QXImageDestination::readableSaveTypesForSaveTypes({m_type}).value(0);
    QString patterns = QStringLiteral("*.") + extension;
    if (m_type == QXImageDestination::TypeJPEG)
        patterns += QStringLiteral(" *.jpeg");
    else if (m_type == QXImageDestination::TypeTIFF)
        patterns += QStringLiteral(" *.tif");
    panel->setNameFilter(QStringLiteral("%1 (%2)").arg(name, patterns));
    panel->setDefaultSuffix(extension);
}

QVariantMap QXExportOptionsView::imageProperties() const
{
    m_imageProperties.insert(key::Depth, qint64(depth()));
    return m_imageProperties;
}

quint64 QXExportOptionsView::depth() const
{
    if (m_type == QXImageDestination::TypeTIFF && rowOf(m_depthPopUpButton) == 1)
        return 16;
    if (m_type == QXImageDestination::TypeJPEG2000)
        return 16;
    return 8;
}

qint64 QXExportOptionsView::colorSpaceIndex() const
{
    return rowOf(m_colorSpacePopUpButton);
}

quint64 QXExportOptionsView::resizeType() const
{
    return quint64(std::max<qint64>(0, m_dimensionsPopup->selectedTag()));
}

QSizeF QXExportOptionsView::constrainingSize() const
{
    return QSizeF(m_widthTextField->text().toDouble(), m_heightTextField->text().toDouble());
}

QSizeF QXExportOptionsView::newSize() const
{
    return QXExportHelper::imageSizeFromOriginalSize(QSizeF(double(m_origWidth), double(m_origHeight)),
                                                     constrainingSize(), resizeType(), false);
}

quint64 QXExportOptionsView::sharpenLevel() const
{
    return quint64(std::max<qint64>(0, m_sharpenLevelPopup->selectedTag()));
}

int QXExportOptionsView::tabIndex() const
{
    return m_tabView->currentIndex();
}

void QXExportOptionsView::selectType(const QString& type)
{
    const int row = int(QXImageDestination::saveTypes().indexOf(type));
    if (row < 0 || type == m_type)
        return;
    selectRow(m_popUpButton, row);
    typeDidChange(m_popUpButton);
}

void QXExportOptionsView::typeDidChange(QXPopUpButton* sender)
{
    if (sender == m_popUpButton) {
        m_type = QXImageDestination::saveTypes().value(rowOf(m_popUpButton), QXImageDestination::TypeJPEG);
        if (m_type == QXImageDestination::TypeTIFF)
            m_tabView->setCurrentIndex(2);
        else if (m_type == QXImageDestination::TypeJPEG || m_type == QXImageDestination::TypeJPEG2000)
            m_tabView->setCurrentIndex(1);
        else
            m_tabView->setCurrentIndex(0);
        store(kPreviousExportImageTypeKey, m_type);
        restrictPanel();
    } else if (sender == m_colorSpacePopUpButton) {
        store(kPreviousExportColorSpaceKey, selectedTitle(m_colorSpacePopUpButton));
    }
    updateDPI();
}

void QXExportOptionsView::compressionDidChange()
{
    QVariantMap tiff = m_imageProperties.value(key::TIFFDictionary).toMap();
    tiff.insert(key::TIFFCompression, m_compressionPopUpButton->selectedTag());
    m_imageProperties.insert(key::TIFFDictionary, tiff);
    store(kPreviousExportCompressionKey, selectedTitle(m_compressionPopUpButton));
}

void QXExportOptionsView::depthDidChange()
{
    store(kPreviousExportDepthKey, selectedTitle(m_depthPopUpButton));
}

void QXExportOptionsView::changeResolutionValue(std::optional<qint64> value)
{
    if (value) {
        m_tiffResolutionValue = double(*value);
        m_imageResolutionValue = double(*value);
    } else {
        if (defaults().value(kPreviousExportResolutionKey).isValid()) {
            m_tiffResolutionValue = double(defaults().integerForKey(kPreviousExportResolutionKey));
        } else {
            changeResolutionUnitValue(2);
            m_tiffResolutionValue = 240;
        }
        m_imageResolutionValue = 240;
    }
    m_resolutionTextField->setText(QString::number(qint64(m_tiffResolutionValue)));
    controlTextDidChange(m_resolutionTextField);
}

void QXExportOptionsView::changeResolutionUnitValue(std::optional<qint64> unit)
{
    if (!unit && defaults().value(kPreviousExportResolutionUnitKey).isValid())
        unit = defaults().integerForKey(kPreviousExportResolutionUnitKey);
    if (!unit)
        selectRow(m_resolutionUnitsPopupButton, 0);
    else if (*unit == 2)
        selectRow(m_resolutionUnitsPopupButton, 1);
    else if (*unit == 3)
        selectRow(m_resolutionUnitsPopupButton, 0);
    resolutionUnitDidChange();
}

void QXExportOptionsView::resolutionUnitDidChange()
{
    QVariantMap tiff = m_imageProperties.value(key::TIFFDictionary).toMap();
    tiff.insert(key::TIFFResolutionUnit, m_resolutionUnitsPopupButton->selectedTag());
    m_imageProperties.insert(key::TIFFDictionary, tiff);
    store(kPreviousExportResolutionUnitKey, m_resolutionUnitsPopupButton->selectedTag());
    updateDPI();
}

void QXExportOptionsView::updateDPI()
{
    double dpi = m_imageResolutionValue;
    if (m_type == QXImageDestination::TypeTIFF) {
        const QVariantMap tiff = m_imageProperties.value(key::TIFFDictionary).toMap();
        dpi = tiff.value(key::TIFFXResolution).toDouble();
        if (tiff.value(key::TIFFResolutionUnit).toLongLong() == 3)
            dpi = std::trunc(dpi * 2.54);
    }
    m_imageProperties.insert(key::DPIWidth, dpi);
    m_imageProperties.insert(key::DPIHeight, dpi);
}

void QXExportOptionsView::controlTextDidChange(QLineEdit* field)
{
    if (field == m_widthTextField || field == m_heightTextField) {
        const qint64 value = fieldValue(field);
        setTextColor(field, value > qint64(QXExportHelper::kMaximumSide) || value < qint64(QXExportHelper::kMinimumSide));
        return;
    }
    const qint64 resolution = fieldValue(m_resolutionTextField);
    QVariantMap tiff = m_imageProperties.value(key::TIFFDictionary).toMap();
    tiff.insert(key::TIFFXResolution, double(resolution));
    tiff.insert(key::TIFFYResolution, double(resolution));
    m_imageProperties.insert(key::TIFFDictionary, tiff);
    store(kPreviousExportResolutionKey, resolution);
    updateDPI();
}

void QXExportOptionsView::validateWidthAndHeightLabels()
{
    const quint64 type = resizeType();
    const auto setMaximum = [](QLineEdit* field, qint64 maximum) {
        if (auto* validator = qobject_cast<QIntValidator*>(const_cast<QValidator*>(field->validator())))
            validator->setTop(int(std::min<qint64>(maximum, std::numeric_limits<int>::max())));
    };
    if (type == QXExportHelper::LongSide || type == QXExportHelper::ShortSide) {
        setMaximum(m_widthTextField, std::numeric_limits<qint64>::max());
        setMaximum(m_heightTextField, std::numeric_limits<qint64>::max());
        const QString storedKey = type == QXExportHelper::LongSide ? kPreviousExportLongSideKey : kPreviousExportShortSideKey;
        const qint64 stored = defaults().integerForKey(storedKey);
        const qint64 side = type == QXExportHelper::LongSide ? std::max(m_origWidth, m_origHeight)
                                                             : std::min(m_origWidth, m_origHeight);
        m_heightTextField->setText(QString::number(stored > 0 ? limitedSide(stored) : side));
        m_heightTextField->setEnabled(true);
        m_heightTextField->show();
        m_widthTextField->hide();
        m_xView->hide();
        m_sizeLabel->hide();
        return;
    }
    if (type == QXExportHelper::Dimensions) {
        setMaximum(m_widthTextField, std::numeric_limits<qint64>::max());
        setMaximum(m_heightTextField, std::numeric_limits<qint64>::max());
        const std::optional<QSizeF> stored = sizeFromString(defaults().stringForKey(kPreviousExportDimensionsSizeKey));
        m_widthTextField->setText(QString::number(stored ? limitedSide(qint64(stored->width())) : m_origWidth));
        m_heightTextField->setText(QString::number(stored ? limitedSide(qint64(stored->height())) : m_origHeight));
    } else {
        setMaximum(m_widthTextField, m_origWidth);
        setMaximum(m_heightTextField, m_origHeight);
        m_widthTextField->setText(QString::number(m_origWidth));
        m_heightTextField->setText(QString::number(m_origHeight));
    }
    const bool editable = type == QXExportHelper::Dimensions;
    for (QWidget* widget : {static_cast<QWidget*>(m_widthTextField), static_cast<QWidget*>(m_heightTextField),
                            static_cast<QWidget*>(m_xView), static_cast<QWidget*>(m_sizeLabel)})
        widget->show();
    m_widthTextField->setEnabled(editable);
    m_heightTextField->setEnabled(editable);
}

void QXExportOptionsView::limitSizeFields()
{
    for (QLineEdit* field : {static_cast<QLineEdit*>(m_widthTextField), static_cast<QLineEdit*>(m_heightTextField)}) {
        field->setText(QString::number(limitedSide(fieldValue(field))));
        setTextColor(field, false);
    }
}

void QXExportOptionsView::resizePopupChangedValue()
{
    limitSizeFields();
    sizeValuesChanged();
    validateWidthAndHeightLabels();
    store(kPreviousExportDimensionTypeKey, qint64(resizeType()));
    m_previousResizeType = resizeType();
}

void QXExportOptionsView::sharpenPopupChangedValue()
{
    store(kPreviousExportSharpenLevelKey, qint64(sharpenLevel()));
}

void QXExportOptionsView::sizeValuesChanged()
{
    switch (m_previousResizeType) {
    case QXExportHelper::LongSide:
        store(kPreviousExportLongSideKey, fieldValue(m_heightTextField));
        break;
    case QXExportHelper::ShortSide:
        store(kPreviousExportShortSideKey, fieldValue(m_heightTextField));
        break;
    case QXExportHelper::Dimensions:
        store(kPreviousExportDimensionsSizeKey, sizeString(constrainingSize()));
        break;
    default:
        break;
    }
}
