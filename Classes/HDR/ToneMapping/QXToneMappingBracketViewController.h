#pragma once

#include "Frameworks/QXServices/UI/Controls/QXButton.h"

#include <QPointer>
#include <QWidget>

class QXToneMappingBracketViewController;

// Told when the tone-mapping choice changes; the operation is optional.
class QXToneMappingBracketModeProtocol {
public:
    virtual ~QXToneMappingBracketModeProtocol() = default;
    virtual void controllerDidChange(QXToneMappingBracketViewController* controller) { (void)controller; }
};

// One check box that switches tone mapping on or off for bracket processing.
class QXToneMappingBracketViewController : public QWidget {
public:
    explicit QXToneMappingBracketViewController(QWidget* parent = nullptr);

    // Builds the check box (once) and shows the flag in it.
    void viewDidLoad();
    bool isViewLoaded() const { return m_toneMappingCheckBox; }

    bool toneMappingOn() const { return m_toneMappingOn; }
    // Acts only on a change: shows it and tells the delegate.
    void setToneMappingOn(bool on);
    void setDelegate(QXToneMappingBracketModeProtocol* delegate) { m_delegate = delegate; }
    QXToneMappingBracketModeProtocol* delegate() const { return m_delegate; }

    void onToneMapping(QXButton* sender);
    void update();
    void notifyStateDidChange();

    QXButton* toneMappingCheckBox() const { return m_toneMappingCheckBox; }

private:
    bool m_toneMappingOn = false;
    QXToneMappingBracketModeProtocol* m_delegate = nullptr;
    QPointer<QXButton> m_toneMappingCheckBox;
};
