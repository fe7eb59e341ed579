/*
 * Binds three foldable option sections to one shared settings object. Instances come from the
 * static factory, as the constructor is private, and the factory makes the calls in the order they
 * need: inputs first, then viewDidLoad(), which leads to configure() and updateUI(). The change
 * methods carry choices from the controls to the settings; the validate and update methods go the
 * other way and decide what is shown, enabled or ticked.
 */
#pragma once

#include "Classes/HDR/Sheet/QXHDRProtocols.h"
#include "Frameworks/QXServices/UI/Base/QXViewController.h"
#include "Frameworks/QXServices/UI/Controls/QXButton.h"
#include "Frameworks/QXServices/UI/Controls/QXCollapsedContainer.h"
#include "Frameworks/QXServices/UI/Controls/QXPopUpButton.h"
#include "QXCore/ImageProcessing/HDR/QXHDRSettings.h"

#include <QMenu>
#include <QPointer>

#include <memory>

// The merge settings behind the options button: ghost reduction with its amount and
// reference image, chromatic aberration reduction and (for RAW brackets) colour denoise.
// Each choice goes straight into the settings object; all but the reference are stored.
class QXHDRMergeSettingsController : public QXViewController, public QXHDRUrlsByEvsProtocol {
public:
    // The amount menu's entries: tag = the ghost-reduction level kept in the settings.
    static constexpr qint64 kAmountLow = 1, kAmountMedium = 2, kAmountHigh = 3;

    // The delegate is kept as a bare pointer, so it must live as long as the controller may ask it
    // for EVs. The settings are shared, not copied: changes are seen by whoever else holds the
    // object.
    static QXHDRMergeSettingsController* hdrSettingViewControllerWithURLs(const QList<QUrl>& urls,
        const std::shared_ptr<QXHDRSettings>& settings, QXHDRUrlsByEvsProtocol* delegate);

    void viewDidLoad();
    void configure();
    void updateUI();
    void validateGhostReduction();
    void validateChromaticAberation();
    void validateColorDenoise();
    void updateAmountMenu();
    void updateDeghostingReferenceImageMenu();
    static void updateItemsStateForMenu(QMenu* menu, qint64 itemTag);

    void changeGhostReduction();
    void changeChromaticAbberationReduction();
    void changeColorDenoise();
    void changeDeghostingAmount(QAction* item);
    void changeDeghostingReferenceImage(QAction* item);

    std::optional<double> evForURL(const QUrl& url) override;

    bool isRaw() const { return m_isRaw; }
    std::shared_ptr<QXHDRSettings> hdrSettingsModel() const { return m_hdrSettingsModel; }
    void setHdrSettingsModel(const std::shared_ptr<QXHDRSettings>& settings);
    QList<QUrl> urls() const { return m_urls; }

    QXCollapsedContainer* ghostReductionContainer() const { return m_ghostReductionContainer; }
    QXCollapsedContainer* chromaticAberrationContainer() const { return m_chromaticAberrationContainer; }
    QXCollapsedContainer* colorDenoiseContainer() const { return m_colorDenoiseContainer; }
    QXButton* deghostingButton() const { return m_deghostingButton; }
    QXButton* chrpmaticAberationButton() const { return m_chrpmaticAberationButton; }
    QXButton* colorDenoiseButton() const { return m_colorDenoiseButton; }
    QXPopUpButton* amountButton() const { return m_amountButton; }
    QXPopUpButton* referenceImageButton() const { return m_referenceImageButton; }
    QMenu* amountMenu() const { return m_amountMenu; }
    // Not a plain getter: the first call builds the menu from the URLs and their EVs.
    QMenu* deghostingReferenceImageMenu();

private:
    QXHDRMergeSettingsController();
    // Shows the container's option view or folds it away.
    static void setShown(QXCollapsedContainer* container, bool shown);

    // Taken from the first file; decides whether the colour denoise section shows.
    bool m_isRaw = false;
    QXHDRUrlsByEvsProtocol* m_delegate = nullptr;
    std::shared_ptr<QXHDRSettings> m_hdrSettingsModel;
    QList<QUrl> m_urls;
    QXCollapsedContainer* m_ghostReductionContainer;
    QXCollapsedContainer* m_chromaticAberrationContainer;
    QXCollapsedContainer* m_colorDenoiseContainer;
    // These three views stay declared ahead of the buttons and pop-ups below, whose initialisers
    // use them as parents.
    QWidget* m_ghostReductionView;
    QWidget* m_chromaticAberrationView;
    QWidget* m_colorDenoiseView;
    QXButton* m_deghostingButton;
    QXButton* m_chrpmaticAberationButton;
    QXButton* m_colorDenoiseButton;
    QXPopUpButton* m_amountButton;
    QXPopUpButton* m_referenceImageButton;
    // Both menus are children of the controller and go with it; these pointers only watch them.
    QPointer<QMenu> m_amountMenu;
    QPointer<QMenu> m_deghostingReferenceImageMenu;
    // Set by the first configure(); until then a new settings object does not touch the controls.
    bool m_configured = false;
};
