#pragma once

#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

// The base of the sheet's views: showInView replaces a container's content with
// a new view of the given class.
class QXView : public QWidget {
public:
    using QWidget::QWidget;

    template <class View> static View* showInView(QWidget* container)
    {
        if (!container)
            return nullptr;
        for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Off the container at once, deleted later: a click handler may still be running in it.
            child->hide();
            child->setParent(nullptr);
            child->deleteLater();
        }
        QLayout* layout = container->layout();
        if (!layout) {
            layout = new QVBoxLayout(container);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        auto* view = new View(container);
        layout->addWidget(view);
        return view;
    }

    // The container's view, if it shows one of this class.
    // (The views carry no meta-object of their own, so this looks by C++ type.)
    template <class View> static View* shownIn(QWidget* container)
    {
        if (!container)
            return nullptr;
        for (QObject* child : container->children())
            if (auto* view = dynamic_cast<View*>(child))
                return view;
        return nullptr;
    }
};
