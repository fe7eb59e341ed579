#pragma once

#include <QLineEdit>
#include <QSizeF>
#include <QVariantMap>
#include <QWidget>

class QFileDialog;
class QLabel;
class QStackedWidget;
class QXPopUpButton;
class QXSSliderView;

// A size field that selects its whole text once it has the focus, so a click
// replaces the value.
class QXExportOptionsSizeTextField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* event) override;
};

// The export options under the save panel's file list: file type, quality, TIFF
// compression, depth and resolution, colour space, output size and sharpening.
// Every choice is kept in the user defaults and read back when the next one opens.
class QXExportOptionsView : public QWidget {
public:
    static inline const QString kPreviousExportImageTypeKey = QStringLiteral("PreviousExportImageTypeKey");
    static inline const QString kPreviousExportQualityKey = QStringLiteral("kPreviousExportQualityKey");
    static inline const QString kPreviousExportCompressionKey = QStringLiteral("kPreviousExportCompressionKey");
    static inline const QString kPreviousExportDepthKey = QStringLiteral("kPreviousExportDepthKey");
    static inline const QString kPreviousExportColorSpaceKey = QStringLiteral("kPreviousExportColorSpaceKey");
    static inline const QString kPreviousExportResolutionKey = QStringLiteral("kPreviousExportResolutionKey");
    static inline const QString kPreviousExportResolutionUnitKey = QStringLiteral("kPreviousExportResolutionUnitKey");
    static inline const QString kPreviousExportDimensionTypeKey = QStringLiteral("kPreviousExportDimensionTypeKey");
    static inline const QString kPreviousExportLongSideKey = QStringLiteral("kPreviousExportLongSideKey");
    static inline const QString kPreviousExportShortSideKey = QStringLiteral("kPreviousExportShortSideKey");
    static inline const QString kPreviousExportDimensionsSizeKey = QStringLiteral("kPreviousExportDimensionsSizeKey");
    static inline const QString kPreviousExportSharpenLevelKey = QStringLiteral("kPreviousExportSharpenLevelKey");

    // A null type means the last one chosen.
    static QXExportOptionsView* exportOptionsViewWithMetadata(const QVariantMap& metadata, const QString& saveType,
                                                              quint64 depth, qint64 imageWidth, qint64 imageHeight);
    // Puts the view under the panel's file list and allows only the chosen type's files.
    void addViewToSavePanel(QFileDialog* panel);

    QString type() const { return m_type; }
    // Shows `type` in the format pop-up as though the user had picked it (nothing for a type not offered).
    void selectType(const QString& type);
    QVariantMap imageProperties() const;
    quint64 depth() const;
    qint64 colorSpaceIndex() const;
    quint64 resizeType() const;
    QSizeF constrainingSize() const;
    QSizeF newSize() const;
    quint64 sharpenLevel() const;
    int tabIndex() const;

    // The controls, for the panel's tests.
    QXPopUpButton* popUpButton() const { return m_popUpButton; }
    QXSSliderView* qualitySlider() const { return m_qualitySlider; }
    QXPopUpButton* compressionPopUpButton() const { return m_compressionPopUpButton; }
    QXPopUpButton* depthPopUpButton() const { return m_depthPopUpButton; }
    QXPopUpButton* colorSpacePopUpButton() const { return m_colorSpacePopUpButton; }
    QLineEdit* resolutionTextField() const { return m_resolutionTextField; }
    QXPopUpButton* resolutionUnitsPopupButton() const { return m_resolutionUnitsPopupButton; }
    QXPopUpButton* dimensionsPopup() const { return m_dimensionsPopup; }
    QXExportOptionsSizeTextField* widthTextField() const { return m_widthTextField; }
    QXExportOptionsSizeTextField* heightTextField() const { return m_heightTextField; }
    QXPopUpButton* sharpenLevelPopup() const { return m_sharpenLevelPopup; }

    // The actions the controls send.
    void typeDidChange(QXPopUpButton* sender);
    void compressionDidChange();
    void depthDidChange();
    void resolutionUnitDidChange();
    void resizePopupChangedValue();
    void sharpenPopupChangedValue();
    void sizeValuesChanged();
    void controlTextDidChange(QLineEdit* field);
    void saveButtonPushed() { sizeValuesChanged(); }

private:
    explicit QXExportOptionsView(QWidget* parent = nullptr);
    void initializeWithMetadata(const QVariantMap& metadata, const QString& type, quint64 depth, qint64 width,
                                qint64 height);
    void changeResolutionValue(std::optional<qint64> value);
    void changeResolutionUnitValue(std::optional<qint64> unit);
    void updateDPI();
    void validateWidthAndHeightLabels();
    void limitSizeFields();
    void restrictPanel();

    QVariantMap m_metadata;
    mutable QVariantMap m_imageProperties;
    QString m_type;
    qint64 m_origWidth = 0;
    qint64 m_origHeight = 0;
    quint64 m_previousResizeType = 0;
    double m_tiffResolutionValue = 240;
    double m_imageResolutionValue = 240;

    QXPopUpButton* m_popUpButton;
    QStackedWidget* m_tabView;
    QXSSliderView* m_qualitySlider;
    QXPopUpButton* m_compressionPopUpButton;
    QXPopUpButton* m_depthPopUpButton;
    QXPopUpButton* m_colorSpacePopUpButton;
    QLineEdit* m_resolutionTextField;
    QXPopUpButton* m_resolutionUnitsPopupButton;
    QXPopUpButton* m_dimensionsPopup;
    QXExportOptionsSizeTextField* m_widthTextField;
    QXExportOptionsSizeTextField* m_heightTextField;
    QLabel* m_xView;
    QLabel* m_sizeLabel;
    QXPopUpButton* m_sharpenLevelPopup;
};
