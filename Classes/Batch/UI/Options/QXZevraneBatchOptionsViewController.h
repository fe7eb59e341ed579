/*
 * Declares a widget page that holds one working set of batch options and serves as data source and
 * delegate for two preset tables, as well as delegate for their cells. Options enter through
 * setters such as setBatchOptions, can be read back at any time through batchOptions, and have a
 * start callback and a cancel callback as their way out to the owner. Presets live in two lists,
 * built-in and user, which are joined with the built-in ones first. The selected preset and the
 * preset being renamed are unsigned indexes, each with its own marker for "none", so the two
 * markers must not be mixed.
 */
#pragma once

#include "Classes/Batch/QXBatchOptions.h"
#include "Classes/Batch/UI/Options/QXZevraneBatchOptionsPresetCellView.h"
#include "Frameworks/QXServices/UI/Controls/QXSOutlineView.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

// Forward declarations are enough because this header uses these types only through pointers,
// references and shared_ptr. Code that calls methods on the returned controls has to include their
// full headers itself.
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QXPreset;
class QXPresetGroup;
class QXAbstractButton;
class QXSSegmentedControl;
class QXSSliderView;

// The second page of the batch window: edits one set of batch options (library preset
// and amount, sharpening, type and quality, size, resolution, folder, naming) and keeps
// the option presets, built-in and the user's own.
class QXZevraneBatchOptionsViewController : public QWidget,
                                            public QXSOutlineViewDataSource,
                                            public QXSOutlineViewDelegate,
                                            public QXZevraneBatchOptionsPresetCellViewDelegate {
public:
    static constexpr double kMinimumSide = 50;
    static constexpr double kMaximumSide = 15000;
    // This is 9223372036854775807, the largest signed 64-bit value, so it still fits when an index
    // is carried as qint64. It differs from kNoPreset, which is 18446744073709551615 and would
    // turn into -1 in a qint64. Compare the editing index with this constant only.
    static constexpr quint64 kNoEditing = quint64(std::numeric_limits<qint64>::max());
    // No option preset chosen; wide enough for any number of presets.
    static constexpr quint64 kNoPreset = std::numeric_limits<quint64>::max();
    // What "none" is called where an 8-bit index is expected.
    static constexpr quint64 kNonePresetIndexForBase = 255;
    // An inline static lets the header define each string without a separate definition in a
    // source file, and the whole program shares one object.
    static inline const QString ErrorDomain = QStringLiteral("com.quorbeck.batchProcessing");
    static inline const QString kNoParametersChangedText = QStringLiteral("No parameters are changed");
    static inline const QString kPresetNameText = QStringLiteral("Preset name");
    static inline const QString kBuiltInPresetsFolderName = QStringLiteral("Batch Options Presets");

    // The optional keeps "no applied preset" apart from an empty id, so pass std::nullopt when
    // there is none. Being explicit, the constructor never turns an id into a page silently.
    explicit QXZevraneBatchOptionsViewController(const std::optional<QString>& appliedPresetId, QWidget* parent = nullptr);
    ~QXZevraneBatchOptionsViewController() override;

    // Returns a reference to the live working set, so later edits show through it and it dies with
    // the page. Copy the result to keep a snapshot.
    const QXBatchOptions& batchOptions() const { return m_options; }
    void setBatchOptions(const QXBatchOptions& options);
    void setUseBrackets(bool use);
    // Only stores the size; no control is refreshed by this call.
    void setDefaultImageSize(const QSizeF& size) { m_defaultImageSize = size; }
    void setOriginalFileName(const QString& name);
    // The class has no Q_OBJECT macro and so cannot declare signals of its own, which is why the
    // result is handed over by callback. A second call replaces the first callback. The receiver
    // gets the options by reference and should copy them if it works on them after returning.
    void setStartCallback(std::function<void(const QXBatchOptions&)> callback) { m_startCallback = std::move(callback); }
    void setCancelCallback(std::function<void()> callback) { m_cancelCallback = std::move(callback); }

    static QStringList saveTypes();
    static QString presetsFolderPath();
    void updateProcessingSettingsWithDictionary(const QVariantMap& entries);
    void setPreset(const QXPreset& preset);
    void setBatchSettings(const QVariantMap& settings);
    bool isInputBatchPresetExist(const QVariantMap& settings) const;
    void adjustUI();
    void startButtonPressed();
    void backButtonPressed();
    void chooseFolder(const QString& folder);

    // Option presets.
    QList<QXBatchOptions> defaultBatchOptionsPresets() const { return m_defaultPresets; }
    // Returned by value: changing the result leaves the page's own list alone, and Qt's implicit
    // sharing keeps the copy cheap until one side is modified.
    QList<QXBatchOptions> userBatchOptionsPresets() const { return m_userPresets; }
    // Built-in presets come first, so a user row is offset by their number. With 4 built-in
    // presets, user row 1 is entry 5 of this list. The positions of user presets shift whenever
    // the built-in count changes.
    QList<QXBatchOptions> allBatchOptionsPresets() const { return m_defaultPresets + m_userPresets; }
    // Check for kNoPreset before using this as a list index, since it is returned unchanged when
    // nothing is chosen.
    quint64 selectedPresetIndex() const { return m_selectedIndex; }
    // The selection as an 8-bit base reads it: 255 for none.
    quint64 selectedBatchPresetIdx() const { return m_selectedIndex == kNoPreset ? kNonePresetIndexForBase : m_selectedIndex; }
    // Being static, it has no page to update: the presets come back as the result, and the caller
    // has to store them for the lists to change.
    static QList<QXBatchOptions> presetsFromPath(const QString& folder);
    void loadBatchingOptionsPresets();
    void adjustPresets();
    void createPresetButtonPressed();
    void createPresetWithName(const QString& name, bool edit);
    void editPresetNameAtIndex(qint64 row);
    bool saveBatchOptionsPreset(const QXBatchOptions& preset);
    void updateLastUsedPreset();
    void windowDidBecomeKey();
    void chooseDefaultPresetRow(qint64 row);
    void chooseUserPresetRow(qint64 row);
    static QString iconNameForPresetName(const QString& name);
    quint64 mode() const { return m_mode; }
    // Holds kNoEditing until a rename sets it, so test against that constant and not against zero,
    // which is a valid index.
    quint64 editingPresetIndex() const { return m_editingPresetIndex; }
    // A typed preset name: not empty after trailing blanks, one plain file name.
    static bool isAcceptablePresetName(const QString& trimmed);

    // Controls the tests drive.
    QLineEdit* longEdgeTextField() const { return m_longEdge; }
    QLineEdit* shortEdgeTextField() const { return m_shortEdge; }
    QLineEdit* dimensionsWidthTextField() const { return m_width; }
    QLineEdit* dimensionsHeightTextField() const { return m_height; }
    QLineEdit* resolutionTextField() const { return m_resolution; }
    QComboBox* resolutionPopupButton() const { return m_resolutionUnit; }
    // These accessors fix the slot order of the name and counter arrays: 0 prefix, 1 base name, 2
    // suffix. Reordering a slot would silently swap the fields.
    QLineEdit* prefixStringLabel() const { return m_nameFields[0]; }
    QLineEdit* basenameStringLabel() const { return m_nameFields[1]; }
    QLineEdit* suffixStringLabel() const { return m_nameFields[2]; }
    QLineEdit* prefixCounterLabel() const { return m_counterFields[0]; }
    QLineEdit* basenameCounterLabel() const { return m_counterFields[1]; }
    QLineEdit* suffixCounterLabel() const { return m_counterFields[2]; }
    QCheckBox* dontEnlargeCheckbox() const { return m_dontEnlarge; }
    QCheckBox* ghostReductionCheckbox() const { return m_ghostReduction; }
    QComboBox* referenceImagePopup() const { return m_referenceImage; }
    QComboBox* amountPopup() const { return m_amountPopup; }
    QComboBox* presetsGroupPopupButton() const { return m_groupPopup; }
    QComboBox* presetsPopupButton() const { return m_presetPopup; }
    QComboBox* typePopupButton() const { return m_typePopup; }
    QComboBox* sizeModePopupButton() const { return m_sizeMode; }
    QXSSegmentedControl* sharpenLevelControl() const { return m_sharpen; }
    // The four picture buttons, tags 0 none … 3 high, over the picture of the chosen level.
    QXAbstractButton* sharpenButton(int tag) const { return tag >= 0 && tag < 4 ? m_sharpenButtons[tag] : nullptr; }
    QLabel* sharpenSlider() const { return m_sharpenSlider; }
    QString sharpenSliderImageName() const { return m_sharpenSliderImageName; }
    // "sharpen_none", "sharpen_low", "sharpen_medium", "sharpen_high"; other levels give "sharpen_none".
    static QString sharpenImageNameForLevel(qint64 level);
    void sharpenLevelSelected(int tag);
    QLabel* fileNameSampleLabel() const { return m_sample; }
    QXSSegmentedControl* namingTypeSegmentedControl() const { return m_namingType; }
    QWidget* namingLetterSectionView() const { return m_letterSection; }
    // The letters section's choice for that case.
    QRadioButton* letterCaseButton(QXBatchLetterCase letterCase) const { return m_letterCaseButtons[qint64(letterCase)]; }
    QPushButton* addPresetButton() const { return m_addPreset; }
    QXSOutlineView* defaultPresetsTable() const { return m_defaultTable; }
    QXSOutlineView* userPresetsTable() const { return m_userTable; }
    QXZevraneBatchOptionsPresetCellView* cellForRow(QXSOutlineView* table, int row) const;
    QColor textFieldColor(QLineEdit* field) const;

    // QXSOutlineViewDataSource / QXSOutlineViewDelegate
    int numberOfRows(QXSOutlineView* outline) override;
    QWidget* viewForRow(QXSOutlineView* outline, int row, QWidget* reusable) override;
    int heightOfRow(QXSOutlineView*, int) override { return QXZevraneBatchOptionsPresetCellView::kRowHeight; }
    void didClickRow(QXSOutlineView* outline, int row, QMouseEvent* event) override;
    // QXZevraneBatchOptionsPresetCellViewDelegate
    bool cellShouldEndEditing(QXZevraneBatchOptionsPresetCellView* cell, const QString& title) override;
    // The cell asks cellShouldEndEditing first, which can refuse the title by its bool result;
    // this call reports an edit that has ended. Both receive the cell rather than a row number.
    void cellDidEndEditing(QXZevraneBatchOptionsPresetCellView* cell, const QString& title) override;
    void cellDidDelete(QXZevraneBatchOptionsPresetCellView* cell) override;
    // Cells read the mode back through their delegate, so the page keeps the one value that mode()
    // also returns.
    quint64 currentBatchOptionsMode() override { return m_mode; }

protected:
    // In Qt, returning true here stops the event from reaching the watched object, so events that
    // are merely observed must be let through.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildUI();
    void textDidChange(QLineEdit* field);
    void textDidEndEditing(QLineEdit* field);
    void adjustResolution();
    void updateResolutionSettings();
    void updateFileNameSampleLabel();
    void updatePresetPopup();
    void updatePresetsSelection();
    void reloadTables();
    void presetGroupChanged(int index);
    void presetChanged(int index);
    void setTextFieldColor(QLineEdit* field, bool incorrect);
    bool isPageTextField(QObject* object) const;
    bool judgeMouseDown(QObject* receiver);
    QString presetPath(const QXBatchOptions& preset) const;
    void moveLastUsedToDefaults();

    // Starts from the factory's options, so batchOptions() has a usable value before
    // setBatchOptions is called.
    QXBatchOptions m_options = QXBatchOptions::newBatchOptions();
    std::optional<QString> m_appliedPresetId;
    bool m_useBrackets = false;
    quint64 m_mode = 0;
    quint64 m_editingPresetIndex = kNoEditing;
    quint64 m_selectedIndex = kNoPreset;
    bool m_initialPresetSelected = false;
    quint64 m_storedResolutionUnit = 0;
    bool m_adjusting = false;
    QSizeF m_defaultImageSize;
    QString m_originalFileName;
    QList<QXBatchOptions> m_defaultPresets;
    QList<QXBatchOptions> m_userPresets;
    // A shared_ptr can be declared on the forward-declared group type, because its deleter is
    // bound where the pointer is created and not here.
    QList<std::shared_ptr<QXPresetGroup>> m_presetsGroups;
    std::function<void(const QXBatchOptions&)> m_startCallback;
    std::function<void()> m_cancelCallback;
    quint64 m_mouseDownMonitor = 0;
    // Keyed by the field's address, so a mark belongs to the widget and not to its text. The keys
    // do not own the fields.
    QHash<QLineEdit*, bool> m_incorrect;

    // The control pointers from here on start as null, and so do the array slots. The accessors
    // above return null until the controls have been created.
    QComboBox* m_typePopup = nullptr;
    QXSSliderView* m_jpegQuality = nullptr;
    QComboBox* m_groupPopup = nullptr;
    QComboBox* m_presetPopup = nullptr;
    QLabel* m_presetLabel = nullptr;
    QLabel* m_amountLabel = nullptr;
    QXSSliderView* m_presetAmount = nullptr;
    QXSSegmentedControl* m_sharpen = nullptr;
    QXAbstractButton* m_sharpenButtons[4] = {};
    QLabel* m_sharpenSlider = nullptr;
    QString m_sharpenSliderImageName;
    void updateSharpenPicture(qint64 level);
    QComboBox* m_sizeMode = nullptr;
    QLineEdit* m_longEdge = nullptr;
    QLineEdit* m_shortEdge = nullptr;
    QLineEdit* m_width = nullptr;
    QLineEdit* m_height = nullptr;
    QCheckBox* m_dontEnlarge = nullptr;
    QLineEdit* m_resolution = nullptr;
    QComboBox* m_resolutionUnit = nullptr;
    QComboBox* m_saveToType = nullptr;
    QLabel* m_outputFolderPath = nullptr;
    QLabel* m_outputFolderIcon = nullptr;
    QXSSegmentedControl* m_namingType = nullptr;
    QStackedWidget* m_namingSections = nullptr;
    QLineEdit* m_nameFields[3] = {};
    QLineEdit* m_counterFields[3] = {};
    QCheckBox* m_counterEnabled[3] = {};
    QWidget* m_letterSection = nullptr;
    QRadioButton* m_letterCaseButtons[3] = {};
    QLabel* m_sample = nullptr;
    QWidget* m_hdrSettingsView = nullptr;
    QLabel* m_hdrSettingsLabel = nullptr;
    QCheckBox* m_alignment = nullptr;
    QCheckBox* m_ghostReduction = nullptr;
    QCheckBox* m_chromatic = nullptr;
    QCheckBox* m_colorDenoise = nullptr;
    QComboBox* m_referenceImage = nullptr;
    QComboBox* m_amountPopup = nullptr;
    QXSOutlineView* m_defaultTable = nullptr;
    QXSOutlineView* m_userTable = nullptr;
    QPushButton* m_addPreset = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_back = nullptr;
    // Signed, unlike m_selectedIndex, so that -1 can stand for no row. Each table has its own
    // value, counted within that table, and neither can be used as an index into the joined list
    // without the built-in offset.
    qint64 m_defaultTableSelection = -1;
    qint64 m_userTableSelection = -1;
};
