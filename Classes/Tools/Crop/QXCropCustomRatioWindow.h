#pragma once

#include "Classes/Tools/Crop/QXCropRatioFormatter.h"

#include <QDialog>
#include <QPointer>
#include <QSizeF>

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;

// "Enter Custom Aspect Ratio": a width and a height, each checked by the ratio formatter.
// OK hands the ratio to the callback and closes when the callback accepts it.
class QXCropCustomRatioWindow : public QDialog {
public:
    using Callback = std::function<bool(const QSizeF& ratio)>;
    static inline const QString kTitleKey = QStringLiteral("Enter Custom Aspect Ratio");

    QXCropCustomRatioWindow(QWidget* ownerWindow, Callback callback);

    QWidget* ownerWindow() const { return m_ownerWindow.data(); }
    QSizeF ratio() const { return m_ratio; }
    QLineEdit* widthTextField() const { return m_widthTextField; }
    QLineEdit* heightTextField() const { return m_heightTextField; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

    void onOk();
    void onCancel();
    bool widthChanged();
    bool heightChanged();
    // The formatter's answer for the field's text; the field then shows the number it made.
    bool validateValueForTextField(QLineEdit* field);

private:
    QPointer<QWidget> m_ownerWindow;
    Callback m_callback;
    QSizeF m_ratio { 1, 1 };
    std::shared_ptr<QXCropRatioFormatter> m_formatter = std::make_shared<QXCropRatioFormatter>();
    QLineEdit* m_widthTextField = nullptr;
    QLineEdit* m_heightTextField = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
