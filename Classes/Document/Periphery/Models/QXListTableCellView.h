#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QXModelContainer;

// A list row showing one model container's preview: a new container cancels the old one's
// preview work, and the preview is asked for again whenever the row is validated.
class QXListTableCellView : public QWidget {
public:
    explicit QXListTableCellView(QWidget* parent = nullptr);
    ~QXListTableCellView() override;

    void setObjectValue(const std::shared_ptr<QXModelContainer>& value);
    const std::shared_ptr<QXModelContainer>& modelContainer() const { return m_objectValue; }
    void validatePreview();
    void updatePreviewImageWithGeneratedPreview();
    const QImage& generatedPreview() const { return m_generatedPreview; }
    QLabel* imageView() const { return m_imageView; }

private:
    std::shared_ptr<QXModelContainer> m_objectValue;
    QImage m_generatedPreview;
    QPointer<QLabel> m_imageView;
    // The pending update: a newer validation replaces it.
    std::shared_ptr<bool> m_pendingUpdate;
};
