/*
 * Declares a widget that paints either an image or a message, and the controller that picks which
 * one from the state of the main model.
 */
#pragma once

#include "Classes/Service/Services/QXMainProtocol.h"
#include "Platform/QXNotificationObserver.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <vector>

class QXMainModelProtocol;
class QXOpenImageControllerProtocol;

// The window's content until the editing view registers its own: the
// document's picture once it has loaded, else a line about what to do.
class QXPlaceholderMainView : public QWidget {
public:
    explicit QXPlaceholderMainView(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    void setMessage(const QString& message);
    const QImage& image() const { return m_image; }
    const QString& message() const { return m_message; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    QString m_message;
};

class QXPlaceholderMainViewController : public QXMainProtocol {
public:
    static inline const QString kStartMessage = QStringLiteral("Open an image to start editing");
    static inline const QString kLoadingMessage = QStringLiteral("Loading...");
    // Longest side in pixels at which the original is read for display.
    static constexpr int kShownSize = 2048;

    QXPlaceholderMainViewController();
    ~QXPlaceholderMainViewController() override;
    QWidget* view() override { return m_view.data(); }
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override;

private:
    void refresh();

    // Becomes null when a window that took the view deletes it, hence the checks before use.
    QPointer<QXPlaceholderMainView> m_view;
    // Non-null only while there is a model without an image path.
    std::shared_ptr<QXOpenImageControllerProtocol> m_startScreen;
    std::weak_ptr<QXMainModelProtocol> m_mainModel;
    // Cleared and rebuilt on each model change; the callbacks hold a raw this.
    std::vector<QXNotificationObserver> m_observers;
};
