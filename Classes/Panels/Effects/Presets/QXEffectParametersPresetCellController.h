#pragma once

#include "Frameworks/QXServices/UI/Controls/QXAbstractBackgroundView.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>

// One preset swatch: a coloured square and, over it, the mark of the preset in force.
// A click shows the mark and hands the swatch's index to the callback.
class QXEffectParametersPresetCellController : public QWidget {
public:
    static inline const QString kReuseIdentifier = QStringLiteral("QXEffectParametersPresetCellController");

    explicit QXEffectParametersPresetCellController(QWidget* parent = nullptr);

    quint64 index() const { return m_index; }
    void setIndex(quint64 index) { m_index = index; }
    QColor backgroundColor() const { return m_color; }
    void setBackgroundColor(const QColor& color);
    bool isMarked() const { return m_marked; }
    void setMarked(bool marked);
    void setSelectedCallback(std::function<void(quint64)> callback)
    {
        m_selectedCallback = std::move(callback);
    }

    void selectedAction();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    quint64 m_index = 0;
    QColor m_color;
    bool m_marked = false;
    std::function<void(quint64)> m_selectedCallback;
};
