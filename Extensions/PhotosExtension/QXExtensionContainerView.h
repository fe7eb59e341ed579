#pragma once

#include <QWidget>

#include <memory>

class QKeyEvent;
class QXContainer;
class QXMainModelProtocol;

// The extension's root view: the top bar above, the main view below. Keys no
// control took go to the editor's keyboard commands (none while a progress overlay
// shows), and releasing backslash ends the quick compare.
class QXExtensionContainerView : public QWidget {
public:
    static constexpr qint64 kQXUIIdQuickCompareKeyUp = 131;

    explicit QXExtensionContainerView(QWidget* parent = nullptr);
    ~QXExtensionContainerView() override;

    QXContainer* topContainer() const { return m_topContainer; }
    QXContainer* centerContainer() const { return m_centerContainer; }

    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel);
    std::shared_ptr<QXMainModelProtocol> mainModel() const { return m_mainModel.lock(); }

    // True when the key was used (or swallowed under a progress overlay).
    bool performKeyEquivalent(QKeyEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // The window whose progress overlay blocks keys: the document's current one.
    QWidget* overlayWindow() const;

    QXContainer* m_topContainer = nullptr;
    QXContainer* m_centerContainer = nullptr;
    std::weak_ptr<QXMainModelProtocol> m_mainModel;
    quint64 m_keyMonitor = 0;
};
