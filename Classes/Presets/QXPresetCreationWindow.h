#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QXLocalizedTextField;

// The small window-modal sheet that asks for a name: a prompt, the name field, an optional box
// for saving the camera profile, a refusal line, OK and Cancel. It stays open until the callback
// accepts the name or the user cancels; Cancel never calls back.
class QXPresetCreationWindow : public QDialog {
public:
    static inline const QString kNameTakenText = QStringLiteral("This name is already taken");
    static inline const QString kCancelText = QStringLiteral("Cancel");
    static inline const QString kSaveDCPText = QStringLiteral("Save camera profile");
    // The sheet lets go of itself this long after it ended.
    static constexpr int kReleaseDelayMs = 500;

    // (trimmed name, option) → whether the sheet may close.
    using Callback = std::function<bool(const QString& name, quint64 option)>;

    static QXPresetCreationWindow* executeForWindow(QWidget* window, const QString& title, const QString& text,
                                                    const QString& okButtonTitle, Callback callback);
    // Option 0: no box; 1: box ticked; 2: box not ticked.
    static QXPresetCreationWindow* executeForWindow(QWidget* window, const QString& title, const QString& text,
                                                    const QString& okButtonTitle, quint64 option, Callback callback);

    QXPresetCreationWindow(QWidget* window, const QString& title, const QString& text, const QString& okButtonTitle,
                           Callback callback);

    void execute();
    void onOk();
    void onCancel();
    void saveDcpAction();
    void validateOkButton();
    void closeWindow();

    // For a callback that refuses for another reason than a taken name: the refusal line says it.
    void setRefusalText(const QString& text);
    // The sheet whose callback is running now, else null.
    static QXPresetCreationWindow* answering();

    quint64 option() const { return m_option; }
    void setOption(quint64 option) { m_option = option; }

    QXLocalizedTextField* titleLabel() const { return m_titleLabel; }
    QLineEdit* nameTextField() const { return m_nameTextField; }
    QXLocalizedTextField* errorLabel() const { return m_errorLabel; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QCheckBox* saveDCPButton() const { return m_saveDCPButton; }
    QWidget* optionsView() const { return m_optionsView; }
    QWidget* ownerWindow() const { return m_ownerWindow; }

private:
    QXLocalizedTextField* m_titleLabel = nullptr;
    QLineEdit* m_nameTextField = nullptr;
    QXLocalizedTextField* m_errorLabel = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QCheckBox* m_saveDCPButton = nullptr;
    QWidget* m_optionsView = nullptr;
    QPointer<QWidget> m_ownerWindow;
    Callback m_callback;
    quint64 m_option = 0;
    QString m_refusalText;
    bool m_ended = false;
};
