#pragma once

#include "Classes/Service/Services/QXHeaderToolsProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"

#include <QLabel>
#include <QPointer>

class QXMainModelProtocol;

// The top of the right panel: histogram, layers and image-information toggles, and the
// image's pixel size and bit depth.
class QXHeaderToolsController : public QXViewController, public QXHeaderToolsProtocol {
public:
    static inline const QString kBackgroundColorKey = QStringLiteral("QXHeaderToolsControllerBackgroundColorKey");

    QXHeaderToolsController();

    QWidget* view() override { return this; }
    using QXViewController::setMainModel;
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override;

    void onHistogramButton();
    void onLayersButton();
    void onInfoButton();
    void updateUI();
    void updateButtonState();
    // Only once the processor has loaded; before that both labels keep their text.
    void updateLabels();
    // The bit depth shown: the image's properties, the EXIF, then the file (its cached copy first).
    quint64 bitDepth() const;

    QXButton* histogramButton() const { return m_histogramButton; }
    QXButton* layersButton() const { return m_layersButton; }
    QXButton* infoButton() const { return m_infoButton; }
    QLabel* sizeLabel() const { return m_sizeLabel; }
    QLabel* bitsLabel() const { return m_bitsLabel; }

protected:
    QList<QXNotificationObserverRecord> notificationObserversForMainModel() override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::weak_ptr<QXMainModelProtocol> m_model;
    QPointer<QXButton> m_histogramButton, m_layersButton, m_infoButton;
    QPointer<QLabel> m_sizeLabel, m_bitsLabel;
};
