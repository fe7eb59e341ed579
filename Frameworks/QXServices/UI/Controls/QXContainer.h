#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

// A slot a controller's view is put into: either stretched over the whole
// container or centred (with a shift). With user interaction disabled the
// container and its content are invisible to the mouse.
class QXContainer : public QWidget {
public:
    explicit QXContainer(QWidget* parent = nullptr);

    void addContentWithFitToSize(QWidget* view);
    void addContentWithAlignCenter(QWidget* view) { addContentWithAlignCenter(view, 0, 0); }
    void addContentWithAlignCenter(QWidget* view, double xShift, double yShift);
    void removeContent();

    bool userInteractionDisabled() const { return testAttribute(Qt::WA_TransparentForMouseEvents); }
    void setUserInteractionDisabled(bool disabled)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents, disabled);
    }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void layoutContent();

    struct Entry {
        QPointer<QWidget> view;
        bool fit = true;
        double xShift = 0, yShift = 0;
    };
    QList<Entry> m_entries;
};
