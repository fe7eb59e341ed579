/*
 * Presents the debug settings as check boxes and text fields, with a separate handler for each
 * kind of edit. The window controller creates it, has its view loaded, attaches a view model and
 * then calls reloadUI; without a document it attaches a null view model instead.
 */
#pragma once

#include "Frameworks/QXServices/UI/Base/QXAbstractViewController.h"



class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QXZevDebugViewModel;

// The debug window's content: four flags, four numbers, the lens-profile status.
class QXZevDebugViewController : public QXAbstractViewController {
public:
    // The placeholder touches the word after it, so an argument must bring its own trailing space:
    // "not " gives "LCP not found", and an empty string gives "LCP found".
    static inline const QString LcpStatusFormat = QStringLiteral("LCP %1found");

    explicit QXZevDebugViewController(QWidget* parent = nullptr);

    QXZevDebugViewModel* debugViewModel() const;

    void onEnableLowRes();
    void onChangeShowDevelopFilters();
    void onChangeShowFPSFlag();
    void onChangeFastRAWFlag();
    void onChangeRetinaScale();
    void onChangeNonRetinaScale();
    void onChangeMinSideLength();
    void onChangeMaxSideLength();
    void onResetToDefaults();

    QCheckBox* showFPSButton() const { return m_showFPSButton; }
    QCheckBox* fastRAWButton() const { return m_fastRAWButton; }
    QCheckBox* showDevelopButton() const { return m_showDevelopButton; }
    QCheckBox* enableLowResButton() const { return m_enableLowResButton; }
    QLineEdit* retinaScale() const { return m_retinaScale; }
    QLineEdit* nonRetinaScale() const { return m_nonRetinaScale; }
    QLineEdit* minSideLengthField() const { return m_minSideLengthField; }
    QLineEdit* maxSideLength() const { return m_maxSideLength; }
    QLabel* lcpStatusLabel() const { return m_lcpStatusLabel; }

    void reloadUI() override;

protected:
    void configureUI() override;

private:
    // These start out null and the accessors return them unchecked, so a caller needs the view to
    // be loaded first.
    QCheckBox* m_showFPSButton = nullptr;
    QCheckBox* m_fastRAWButton = nullptr;
    QCheckBox* m_showDevelopButton = nullptr;
    QCheckBox* m_enableLowResButton = nullptr;
    QLineEdit* m_retinaScale = nullptr;
    QLineEdit* m_nonRetinaScale = nullptr;
    QLineEdit* m_minSideLengthField = nullptr;
    QLineEdit* m_maxSideLength = nullptr;
    QLabel* m_lcpStatusLabel = nullptr;
};
