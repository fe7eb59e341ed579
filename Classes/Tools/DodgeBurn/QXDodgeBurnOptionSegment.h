#pragma once

#include "Classes/Service/Services/QXContainerProtocol.h"
#include "Classes/Service/Services/QXContentProtocol.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"
#include "Frameworks/QXServices/UI/Common/QXSingleSliderPopoverController.h"
#include "Frameworks/QXServices/UI/Common/QXSliderValues.h"

#include <QCursor>
#include <QPointer>

#include <memory>

class QXAppStateService;
class QXButton;
class QXDodgeBurnSettings;
class QXFineTuneTextField;
class QXMainModelProtocol;

// What the dodge-and-burn bar is to whoever hosts it: a view.
class QXDodgeBurnModeProtocol : public QXContainerProtocol { };

// The option bar of dodge and burn (mode 1003): the three states, the size, strength and
// softness of the current state (each a value button with its popover and a fine-tune field),
// Reset and Done. It edits the app state's dodge-and-burn settings and redraws from their news.
class QXDodgeBurnOptionSegment : public QXViewController, public QXDodgeBurnModeProtocol, public QXContentProtocol {
public:
    static inline const QXSliderValues kQXDodgeBurnBrushRadiusValues { 5, 200, 35 };
    static inline const QXSliderValues kQXDodgeBurnStrengthValues { 1, 100, 50 };
    static inline const QXSliderValues kQXDodgeBurnSoftnessValues { 0, 100, 100 };
    static constexpr qint64 kEscMark = 193;

    QXDodgeBurnOptionSegment();
    ~QXDodgeBurnOptionSegment() override;

    QWidget* view() override { return this; }
    void setMainModel(const std::shared_ptr<QXMainModelProtocol>& mainModel) override;
    using QXViewController::setMainModel;

    // The app state's settings while mode 1003 is in force, else null.
    std::shared_ptr<QXDodgeBurnSettings> settings() const;
    // The canvas's ring for the current state: twice the radius, the softness, the state's mark.
    QCursor dodgeBurnCursor() const;
    // "%.0f" of the diameter, "%.0f%%" of strength and softness.
    static QString sizeTitle(double radius);
    static QString percentTitle(double value);

    // --- actions
    void onDodge();
    void onBurn();
    void onErase();
    void onDone();
    void onReset();
    void onSizeButtonClicked();
    void onStrengthButtonClicked();
    void onSoftnessButtonClicked();

    void stateDidChange();
    void cursorDidChange();
    void strengthDidChange();
    void popoverDidOpen();
    void popoverDidClose();

    QXButton* dodgeButton() const { return m_dodgeButton; }
    QXButton* burnButton() const { return m_burnButton; }
    QXButton* eraseButton() const { return m_eraseButton; }
    QXButton* sizeButton() const { return m_sizeButton; }
    QXButton* strengthButton() const { return m_strengthButton; }
    QXButton* softnessButton() const { return m_softnessButton; }
    QXButton* resetButton() const { return m_resetButton; }
    QXButton* doneButton() const { return m_doneButton; }
    QXFineTuneTextField* sizeLabel() const { return m_sizeLabel; }
    QXFineTuneTextField* strengthLabel() const { return m_strengthLabel; }
    QXFineTuneTextField* softnessLabel() const { return m_softnessLabel; }
    QXSingleSliderPopoverController* sizeSliderPopoverController() const { return m_sizeSliderPopoverController.data(); }

protected:
    QList<QXNotificationObserverRecord> notificationObserversForMainModel() override;

private:
    void buildControls();
    void configureFineTuneLabels();
    QXSingleSliderPopoverController* presentPopover(QXButton* anchor, const QXSliderValues& values, double initial,
                                                    std::function<void(double)> change, bool showsCursor,
                                                    QPointer<QXSingleSliderPopoverController>& field);

    std::weak_ptr<QXMainModelProtocol> m_document;
    std::weak_ptr<QXDodgeBurnSettings> m_loadedSettings;

    QXButton* m_dodgeButton = nullptr;
    QXButton* m_burnButton = nullptr;
    QXButton* m_eraseButton = nullptr;
    QXButton* m_sizeButton = nullptr;
    QXButton* m_strengthButton = nullptr;
    QXButton* m_softnessButton = nullptr;
    QXButton* m_resetButton = nullptr;
    QXButton* m_doneButton = nullptr;
    QXFineTuneTextField* m_sizeLabel = nullptr;
    QXFineTuneTextField* m_strengthLabel = nullptr;
    QXFineTuneTextField* m_softnessLabel = nullptr;
    QPointer<QXSingleSliderPopoverController> m_sizeSliderPopoverController;
    QPointer<QXSingleSliderPopoverController> m_strengthSliderPopoverController;
    QPointer<QXSingleSliderPopoverController> m_softnessSliderPopoverController;
};
