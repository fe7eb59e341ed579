/*
 * Builds the options page of a batch run and keeps one QXBatchOptions value, m_options, in step
 * with its controls. A control's handler writes into m_options, then calls adjustUI to refill the
 * page, or adjustPresets when the other controls need no refill. adjustUI holds m_adjusting while
 * it writes, so handlers set off by those writes return early. The page also serves two preset
 * tables as data source and delegate: rows come from files, are copied into m_options when
 * clicked, and are saved under their names. Start stores the options as the last-used preset, then
 * hands them to the callback.
 */
#include "Classes/Batch/UI/Options/QXZevraneBatchOptionsViewController.h"

#include "Classes/Batch/QXBatchSettingsKeys.h"
#include "Frameworks/QXServices/QXBundle.h"
#include "Frameworks/QXServices/QXColorAdditions.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Common/QXAbstractScroller.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXSSegmentedControl.h"
#include "Frameworks/QXServices/UI/Controls/QXSSliderView.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"
#include "Platform/QXDispatch.h"
#include "Platform/QXFileManager.h"
#include "Platform/UI/QXAlert.h"
#include "Platform/UI/QXEventMonitor.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/Services/ImageIO/QXImageDestination.h"
#include "QXCore/Services/Presets/QXPreset.h"
#include "QXCore/Services/Presets/QXPresetGroup.h"
#include "QXCore/Services/Presets/QXPresetService.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString localized(const QString& key)
{
    return QXSLocalization::localizedStringForKey(key);
}

// Strips spaces and tabs from the end alone: "Web \t" becomes "Web", while " Web" keeps its
// leading space. Text made of nothing but blanks comes out empty, which isAcceptablePresetName
// then refuses.
QString trimmedTrailing(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return text.left(end);
}

// The sharpening picture: a track with a stop per level, lit up to the chosen one.
QPixmap sharpenPicture(qint64 level, QSize size)
{
    // Twice the pixels at a device pixel ratio of 2 keep the picture sharp on dense screens, while
    // the drawing below still works in coordinates of the requested size.
    QPixmap pixmap(size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor lit(0xFD, 0xB8, 0x41), dim(0x48, 0x48, 0x48);
    // The width is cut into four slots with a stop in the middle of each. At the 240 by 34 size
    // set in buildUI a step is 60, the stops fall at x 30, 90, 150 and 210, and y is 30, in the
    // strip left free under the buttons.
    const double step = size.width() / 4.0, y = size.height() - 4;
    const auto stop = [&](qint64 i) { return QPointF(step * (double(i) + 0.5), y); };
    painter.setPen(QPen(dim, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(stop(0), stop(3));
    // At level 0 the lit line would have no length, so just the first stop is lit. At level 2 the
    // line runs from the first stop to the third, and three stops are lit.
    if (level > 0) {
        painter.setPen(QPen(lit, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(stop(0), stop(level));
    }
    painter.setPen(Qt::NoPen);
    for (qint64 i = 0; i < 4; ++i) {
        painter.setBrush(i <= level ? lit : dim);
        painter.drawEllipse(stop(i), i == level ? 3.5 : 2.5, i == level ? 3.5 : 2.5);
    }
    return pixmap;
}

// A child widget fills itself with its Window colour only when autoFillBackground is on; with the
// palette alone the parent's background would still show.
void colour(QWidget* widget, const QString& key)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, KRCommon::uiPropertiesColorForKey(key));
    widget->setPalette(palette);
}

// The titles are localization keys and are translated here. Both callers set the control's action
// after this call, so selecting segment 0 at the end cannot run a handler on a half-built page.
void styleSegments(QXSSegmentedControl* control, const QStringList& titles)
{
    QStringList localizedTitles;
    for (const QString& title : titles)
        localizedTitles << localized(title);
    control->setSegmentTitles(localizedTitles);
    control->setSelectedTextColor(qxColorWithHEXString(QStringLiteral("#FDB841")));
    control->setTextColor(qxColorWithHEXString(QStringLiteral("#BBBBBB")));
    control->setRightLineColor(qxColorWithHEXString(QStringLiteral("#12161B")));
    control->setDrawRightLine(true);
    control->setCornerRadius(2);
    // 0.07 * 255 is 17.85, which the cast cuts to an alpha of 17.
    control->setButtonColor(QColor(255, 255, 255, int(0.07 * 255)));
    control->setHighlightedColor(QColor(0, 0, 0, 128));
    control->setHighlightedLineColor(qxColorWithHEXString(QStringLiteral("#B12161")));
    QFont font = control->font();
    font.setPixelSize(11);
    control->setTitleFont(font);
    control->setSelectedSegment(0);
}

QLineEdit* field(QWidget* parent, int width = 70)
{
    auto* edit = new QLineEdit(parent);
    edit->setFixedWidth(width);
    return edit;
}

} // namespace

QXZevraneBatchOptionsViewController::QXZevraneBatchOptionsViewController(const std::optional<QString>& appliedPresetId,
                                                                         QWidget* parent)
    : QWidget(parent), m_appliedPresetId(appliedPresetId)
{
    setObjectName(QStringLiteral("QXZevraneBatchOptionsViewController"));
    // The controls have to exist first: loading the presets reloads the tables, and setPreset and
    // the preset rows end in adjustUI, which writes to the widgets made here.
    buildUI();
    // The lists, then the last-used options or fresh ones.
    loadBatchingOptionsPresets();
    // Puts the last-used preset, if one was saved, at the end of m_defaultPresets, which is where
    // the check further down looks for it.
    moveLastUsedToDefaults();
    // Groups without presets are left out. The popup shows "None" at index 0, so
    // m_presetsGroups.at(i) is popup index i + 1; the group handlers rely on that shift.
    for (const auto& group : QXPresetService::loadGroups())
        if (group && !QXPresetService::loadPresetsFromGroupIdentifier(group->identifier()).isEmpty())
            m_presetsGroups.append(group);
    // The monitor is shared and sees presses outside this page too, so judgeMouseDown filters by
    // visibility and window before it acts.
    m_mouseDownMonitor = QXEventMonitor::shared().addLocalMonitor(
        {QEvent::MouseButtonPress}, [this](QObject* receiver, QEvent*) { return judgeMouseDown(receiver); });

    // A preset handed in wins over the last-used options. If its identifier can no longer be
    // resolved, the page starts from fresh options with no library preset, not from the last-used
    // ones.
    if (m_appliedPresetId) {
        if (const auto preset = QXPresetService::extractPresetWithUUID(*m_appliedPresetId)) {
            setPreset(*preset);
        } else {
            m_options = QXBatchOptions::newBatchOptions();
            m_selectedIndex = kNoPreset;
            setBatchSettings({});
        }
    } else if (!m_defaultPresets.isEmpty() && m_defaultPresets.last().name() == QXBOLastUsedPresetName) {
        chooseDefaultPresetRow(m_defaultPresets.size() - 1);
    }
    // Options read from a file may lack the amount. It is stored as a fraction while the slider
    // runs from 0 to 100, so 0.5 shows as 50.
    if (!m_options.imageProcessingSettings().contains(kQXBatchSettingsPresetAmount))
        updateProcessingSettingsWithDictionary({{kQXBatchSettingsPresetAmount, kQXBatchDefaultPresetAmount}});
    adjustUI();
}

// The monitor's callback holds a bare this, so it has to be removed before the page goes away;
// otherwise the next mouse press would call into a destroyed object.
QXZevraneBatchOptionsViewController::~QXZevraneBatchOptionsViewController()
{
    if (m_mouseDownMonitor)
        QXEventMonitor::shared().removeMonitor(m_mouseDownMonitor);
}

QStringList QXZevraneBatchOptionsViewController::saveTypes()
{
    return QXImageDestination::saveTypes();
}

// User presets live in the container directory, in a folder of the same name as the built-in one
// in the app bundle. Loading, saving, deleting and the recount on window activation go through
// this path.
QString QXZevraneBatchOptionsViewController::presetsFolderPath()
{
    return QDir(qxfile::containerDirectory()).filePath(kBuiltInPresetsFolderName);
}

void QXZevraneBatchOptionsViewController::buildUI()
{
    colour(this, QStringLiteral("QXBatchProcessingBackgroundColor"));
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);

    // Library preset and amount.
    m_groupPopup = new QComboBox(this);
    m_presetPopup = new QComboBox(this);
    m_presetAmount = new QXSSliderView(this);
    m_presetAmount->setMinimumValue(0);
    m_presetAmount->setMaximumValue(100);
    m_presetAmount->setDefaultValue(100);
    m_presetAmount->setMinimumWidth(160);
    // Dragging to 40 stores 0.4. The m_adjusting check keeps a value written by adjustUI from
    // being taken for a change by the user.
    m_presetAmount->setDidChangeBlock([this](double value) {
        if (!m_adjusting) {
            updateProcessingSettingsWithDictionary({{kQXBatchSettingsPresetAmount, value / 100}});
            adjustUI();
        }
    });
    form->addRow(localized(QStringLiteral("Preset group:")), m_groupPopup);
    m_presetLabel = new QLabel(localized(QStringLiteral("Preset:")), this);
    form->addRow(m_presetLabel, m_presetPopup);
    m_amountLabel = new QLabel(localized(QStringLiteral("Amount:")), this);
    form->addRow(m_amountLabel, m_presetAmount);
    // QComboBox sends activated when the user picks an item, not on setCurrentIndex. The popups of
    // this page can therefore be filled by adjustUI without an m_adjusting check in their
    // handlers.
    connect(m_groupPopup, qOverload<int>(&QComboBox::activated), this, [this](int index) { presetGroupChanged(index); });
    connect(m_presetPopup, qOverload<int>(&QComboBox::activated), this, [this](int index) { presetChanged(index); });

    m_sharpen = new QXSSegmentedControl(this);
    styleSegments(m_sharpen, {QStringLiteral("None"), QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High")});
    m_sharpen->setAction([this](QXSSegmentedControl& control) {
        updateProcessingSettingsWithDictionary({{kQXZevraneBatchSettingsSharpeningLevel, qint64(control.selectedSegment())}});
        adjustPresets();
    });
    // The picture buttons are the control shown; the segmented one is kept in step, hidden.
    m_sharpen->hide();
    auto* sharpenRow = new QWidget(this);
    // The row has a fixed size because the picture label is laid out by hand over its whole area.
    // The bottom margin of 8 keeps the buttons off the strip where the track is drawn.
    sharpenRow->setFixedSize(240, 34);
    m_sharpenSlider = new QLabel(sharpenRow);
    m_sharpenSlider->setGeometry(sharpenRow->rect());
    auto* sharpenButtons = new QHBoxLayout(sharpenRow);
    sharpenButtons->setContentsMargins(0, 0, 0, 8);
    sharpenButtons->setSpacing(0);
    const QString sharpenTitles[] = {QStringLiteral("None"), QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High")};
    for (int tag = 0; tag < 4; ++tag) {
        auto* button = new QXAbstractButton(sharpenRow);
        button->setText(localized(sharpenTitles[tag]));
        button->setFont(QXFonts::systemFont(11));
        button->setFontColor(QColor(0xBB, 0xBB, 0xBB));
        button->setPushedFontColor(QColor(0xFD, 0xB8, 0x41));
        // The picture underneath shows the level; the buttons only colour their titles.
        button->setBackgroundColors(Qt::transparent, QColor(255, 255, 255, 18), Qt::transparent);
        button->setFixedHeight(22);
        // The tag is captured by value and is the sharpening level itself: 0 for None up to 3 for
        // High. The order of the titles must therefore match the stored levels.
        connect(button, &QAbstractButton::clicked, this, [this, tag] { sharpenLevelSelected(tag); });
        sharpenButtons->addWidget(button);
        m_sharpenButtons[tag] = button;
    }
    form->addRow(localized(QStringLiteral("Sharpening:")), sharpenRow);

    // Type and quality.
    m_typePopup = new QComboBox(this);
    // The readable names must come in the order of saveTypes(), since the handler below turns the
    // popup index back into a type by position.
    m_typePopup->addItems(QXImageDestination::readableSaveTypesForSaveTypes(saveTypes()));
    connect(m_typePopup, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        m_options.setSaveType(saveTypes().value(index));
        adjustUI();
    });
    form->addRow(localized(QStringLiteral("Format:")), m_typePopup);
    m_jpegQuality = new QXSSliderView(this);
    m_jpegQuality->setMinimumValue(0);
    m_jpegQuality->setMaximumValue(100);
    m_jpegQuality->setMinimumWidth(160);
    // The slider runs from 0 to 100 and the option from 0 to 1, so 80 is stored as 0.8.
    // adjustPresets is enough here; adjustUI would refill the whole page on each step of a drag.
    m_jpegQuality->setDidChangeBlock([this](double value) {
        if (!m_adjusting) {
            m_options.setCompressionQuality(value / 100);
            adjustPresets();
        }
    });
    form->addRow(localized(QStringLiteral("Quality:")), m_jpegQuality);

    // Size.
    m_sizeMode = new QComboBox(this);
    // The popup index is stored as the size-to-fit type, so this order is part of the saved
    // format: 0 is the original size and 3 is width and height. Moving an entry would change the
    // meaning of presets already on disk.
    m_sizeMode->addItems({localized(QStringLiteral("Original size")), localized(QStringLiteral("Long edge")),
                          localized(QStringLiteral("Short edge")), localized(QStringLiteral("Width and height"))});
    connect(m_sizeMode, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        m_options.setSizeToFitType(quint64(index));
        adjustUI();
    });
    form->addRow(localized(QStringLiteral("Size:")), m_sizeMode);
    m_longEdge = field(this);
    m_shortEdge = field(this);
    m_width = field(this);
    m_height = field(this);
    auto* sizes = new QHBoxLayout;
    sizes->addWidget(new QLabel(localized(QStringLiteral("Long")), this));
    sizes->addWidget(m_longEdge);
    sizes->addWidget(new QLabel(localized(QStringLiteral("Short")), this));
    sizes->addWidget(m_shortEdge);
    sizes->addWidget(new QLabel(localized(QStringLiteral("W")), this));
    sizes->addWidget(m_width);
    sizes->addWidget(new QLabel(localized(QStringLiteral("H")), this));
    sizes->addWidget(m_height);
    form->addRow(QString(), sizes);
    m_dontEnlarge = new QCheckBox(localized(QStringLiteral("Don't enlarge")), this);
    // A check box sends toggled on setChecked as well, unlike the popups. Without the guard
    // adjustUI would store the forced tick it shows for the original size.
    connect(m_dontEnlarge, &QCheckBox::toggled, this, [this](bool on) {
        if (m_adjusting)
            return;
        m_options.setDoNotEnlarge(on);
        adjustPresets();
    });
    form->addRow(QString(), m_dontEnlarge);
    m_resolution = field(this);
    m_resolutionUnit = new QComboBox(this);
    m_resolutionUnit->addItems({localized(QStringLiteral("pixels/inch")), localized(QStringLiteral("pixels/cm"))});
    // The new unit is not passed on: updateResolutionSettings reads it from the popup and converts
    // the field's number from the unit stored before.
    connect(m_resolutionUnit, qOverload<int>(&QComboBox::activated), this, [this](int) { updateResolutionSettings(); });
    auto* resolution = new QHBoxLayout;
    resolution->addWidget(m_resolution);
    resolution->addWidget(m_resolutionUnit);
    resolution->addStretch();
    form->addRow(localized(QStringLiteral("Resolution:")), resolution);

    // Folder.
    m_saveToType = new QComboBox(this);
    m_saveToType->addItems({localized(QStringLiteral("Same folder as original")), localized(QStringLiteral("Chosen folder"))});
    // The second entry takes effect only once a folder is known. With an empty path the flag stays
    // false and adjustUI sets the popup back to "Same folder as original".
    connect(m_saveToType, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        m_options.setChooseFolder(index == 1 && !m_options.outputFolderPath().isEmpty());
        adjustUI();
    });
    auto* choose = new QPushButton(localized(QStringLiteral("Choose...")), this);
    connect(choose, &QPushButton::clicked, this, [this] {
        // open() returns at once, so the panel lives on the heap and deletes itself when closed.
        // With this page as the context of the connection, a folder picked after the page is gone
        // calls nothing.
        auto* panel = new QFileDialog(window());
        panel->setOption(QFileDialog::DontUseNativeDialog);
        panel->setAttribute(Qt::WA_DeleteOnClose);
        panel->setWindowModality(Qt::WindowModal);
        panel->setFileMode(QFileDialog::Directory);
        panel->setOption(QFileDialog::ShowDirsOnly);
        connect(panel, &QFileDialog::fileSelected, this, [this](const QString& folder) { chooseFolder(folder); });
        panel->open();
    });
    m_outputFolderIcon = new QLabel(QStringLiteral("▸"), this);
    m_outputFolderPath = new QLabel(this);
    m_outputFolderPath->setStyleSheet(QStringLiteral("color: #BBBBBB;"));
    auto* folder = new QHBoxLayout;
    folder->addWidget(m_saveToType);
    folder->addWidget(choose);
    folder->addWidget(m_outputFolderIcon);
    folder->addWidget(m_outputFolderPath, 1);
    form->addRow(localized(QStringLiteral("Save to:")), folder);
    // With the sandbox variable set the choice between the two targets is hidden, and
    // presetsFromPath turns the chosen folder on for the presets it loads.
    if (qEnvironmentVariableIsSet("APP_SANDBOX_CONTAINER_ID"))
        m_saveToType->hide();

    // Naming.
    m_namingType = new QXSSegmentedControl(this);
    styleSegments(m_namingType, {QStringLiteral("Prefix"), QStringLiteral("Base"), QStringLiteral("Suffix"), QStringLiteral("Letters")});
    // Pages 0 to 2 are prefix, base and suffix, and page 3 holds the letter cases. They follow the
    // order of the segments, because the segment number is used directly as the page index.
    m_namingSections = new QStackedWidget(this);
    for (int part = 0; part < 3; ++part) {
        auto* section = new QWidget(m_namingSections);
        auto* row = new QHBoxLayout(section);
        row->setContentsMargins(0, 0, 0, 0);
        m_nameFields[part] = field(section, 140);
        m_counterFields[part] = field(section, 50);
        m_counterEnabled[part] = new QCheckBox(localized(QStringLiteral("Counter from")), section);
        row->addWidget(new QLabel(localized(QStringLiteral("Text")), section));
        row->addWidget(m_nameFields[part]);
        row->addWidget(m_counterEnabled[part]);
        row->addWidget(m_counterFields[part]);
        row->addStretch();
        m_namingSections->addWidget(section);
        connect(m_counterEnabled[part], &QCheckBox::toggled, this, [this, part](bool on) {
            if (m_adjusting)
                return;
            // The same order as the pages above, so part 1 is the base name. textDidChange and
            // adjustUI build the same array, and the three have to stay alike.
            QXBatchNamingOptions* parts[] = {&m_options.prefixNamingOptions(), &m_options.baseNameNamingOptions(),
                                             &m_options.suffixNamingOptions()};
            parts[part]->setCounterEnabled(on);
            adjustPresets();
            updateFileNameSampleLabel();
        });
    }
    m_letterSection = new QWidget(m_namingSections);
    auto* letters = new QHBoxLayout(m_letterSection);
    letters->setContentsMargins(0, 0, 0, 0);
    const std::pair<QXBatchLetterCase, QString> cases[] = {{QXBatchLetterCase::Keep, QStringLiteral("As typed")},
                                                           {QXBatchLetterCase::Lower, QStringLiteral("lowercase")},
                                                           {QXBatchLetterCase::Upper, QStringLiteral("UPPERCASE")}};
    for (const auto& entry : cases) {
        // A structured binding cannot be captured by every compiler the tree builds with.
        const QXBatchLetterCase letterCase = entry.first;
        auto* button = new QRadioButton(localized(entry.second), m_letterSection);
        // Stored under the number of the enum value, not the position in the row, because adjustUI
        // looks the button up by the letter case of the options.
        m_letterCaseButtons[qint64(letterCase)] = button;
        letters->addWidget(button);
        // Choosing one radio button switches another off, and both send toggled. Reacting to the
        // one that turns on handles the choice once.
        connect(button, &QRadioButton::toggled, this, [this, letterCase](bool on) {
            if (m_adjusting || !on)
                return;
            m_options.setLetterCase(letterCase);
            adjustPresets();
            updateFileNameSampleLabel();
        });
    }
    letters->addStretch();
    m_namingSections->addWidget(m_letterSection);
    m_namingType->setAction([this](QXSSegmentedControl& control) { m_namingSections->setCurrentIndex(control.selectedSegment()); });
    form->addRow(localized(QStringLiteral("File name:")), m_namingType);
    form->addRow(QString(), m_namingSections);
    m_sample = new QLabel(this);
    m_sample->setStyleSheet(QStringLiteral("color: #919191;"));
    form->addRow(QString(), m_sample);

    // Bracket options: kept with the options, not shown in this build.
    m_hdrSettingsView = new QWidget(this);
    auto* hdr = new QFormLayout(m_hdrSettingsView);
    m_hdrSettingsLabel = new QLabel(localized(QStringLiteral("HDR settings")), m_hdrSettingsView);
    m_alignment = new QCheckBox(localized(QStringLiteral("Alignment")), m_hdrSettingsView);
    m_ghostReduction = new QCheckBox(localized(QStringLiteral("Ghost reduction")), m_hdrSettingsView);
    m_chromatic = new QCheckBox(localized(QStringLiteral("Chromatic aberration reduction")), m_hdrSettingsView);
    m_colorDenoise = new QCheckBox(localized(QStringLiteral("Color denoise")), m_hdrSettingsView);
    m_referenceImage = new QComboBox(m_hdrSettingsView);
    m_referenceImage->addItems({localized(QStringLiteral("Auto")), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    m_amountPopup = new QComboBox(m_hdrSettingsView);
    m_amountPopup->addItems({localized(QStringLiteral("Low")), localized(QStringLiteral("Medium")), localized(QStringLiteral("High"))});
    hdr->addRow(m_hdrSettingsLabel);
    hdr->addRow(m_alignment);
    hdr->addRow(m_ghostReduction);
    hdr->addRow(m_chromatic);
    hdr->addRow(m_colorDenoise);
    hdr->addRow(localized(QStringLiteral("Reference image:")), m_referenceImage);
    hdr->addRow(localized(QStringLiteral("Amount:")), m_amountPopup);
    // Wires one box to one settings key. The inner lambda copies the key, since it runs long after
    // buildUI has returned. It calls adjustUI because ghost reduction also decides whether the
    // reference image and the amount are enabled.
    const auto hdrFlag = [this](QCheckBox* box, const QString& key) {
        connect(box, &QCheckBox::toggled, this, [this, key](bool on) {
            if (m_adjusting)
                return;
            updateProcessingSettingsWithDictionary({{key, on}});
            adjustUI();
        });
    };
    hdrFlag(m_alignment, kQXZevraneBatchSettingsAlignment);
    hdrFlag(m_ghostReduction, kQXZevraneBatchSettingsGhostReduction);
    hdrFlag(m_chromatic, kQXZevraneBatchSettingsChromaticAberrationReduction);
    hdrFlag(m_colorDenoise, kQXZevraneBatchSettingsColorDenoise);
    connect(m_referenceImage, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        updateProcessingSettingsWithDictionary({{kQXZevraneBatchSettingsReferenceImage, qint64(index)}});
        adjustPresets();
    });
    connect(m_amountPopup, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        updateProcessingSettingsWithDictionary({{kQXZevraneBatchSettingsAmount, qint64(index)}});
        adjustPresets();
    });
    m_hdrSettingsView->hide();
    // Hidden on its own as well as with its parent: a child hidden explicitly stays hidden even
    // when the surrounding view is shown.
    m_colorDenoise->hide();

    // Option presets.
    auto* presets = new QWidget(this);
    colour(presets, QStringLiteral("QXBatchProcessingPresetTableColor"));
    auto* presetsLayout = new QVBoxLayout(presets);
    presetsLayout->setContentsMargins(0, 8, 0, 8);
    auto* builtInTitle = new QLabel(localized(QStringLiteral("Presets")), presets);
    builtInTitle->setStyleSheet(QStringLiteral("color: #FFFFFF; padding-left: 5px; font-size: 13px;"));
    m_defaultTable = new QXSOutlineView(presets);
    m_userTable = new QXSOutlineView(presets);
    // Both tables ask this page for rows and report clicks to it. The callbacks tell them apart by
    // comparing the outline pointer with m_defaultTable and m_userTable.
    for (QXSOutlineView* table : {m_defaultTable, m_userTable}) {
        table->setDataSource(this);
        table->setDelegate(this);
        table->setFrameShape(QFrame::NoFrame);
        colour(table->viewport(), QStringLiteral("QXBatchProcessingPresetTableColor"));
        if (table->widget())
            colour(table->widget(), QStringLiteral("QXBatchProcessingPresetTableColor"));
    }
    const QXAbstractScroller scroller {5, qxColorWithHEXString(QStringLiteral("#1E242A")), 4, 4};
    scroller.install(m_userTable->verticalScrollBar(), QMargins(0, 0, 0, 0));
    auto* userTitle = new QLabel(localized(QStringLiteral("User Presets")), presets);
    userTitle->setStyleSheet(builtInTitle->styleSheet());
    m_addPreset = new QPushButton(QStringLiteral("+"), presets);
    m_addPreset->setFixedWidth(28);
    connect(m_addPreset, &QPushButton::clicked, this, [this] { createPresetButtonPressed(); });
    auto* userHeader = new QHBoxLayout;
    userHeader->addWidget(userTitle);
    userHeader->addStretch();
    userHeader->addWidget(m_addPreset);
    presetsLayout->addWidget(builtInTitle);
    presetsLayout->addWidget(m_defaultTable, 1);
    presetsLayout->addLayout(userHeader);
    presetsLayout->addWidget(m_userTable, 2);
    presets->setFixedWidth(200);

    m_start = new QPushButton(localized(QStringLiteral("Start")), this);
    m_back = new QPushButton(localized(QStringLiteral("Back")), this);
    connect(m_start, &QPushButton::clicked, this, [this] { startButtonPressed(); });
    connect(m_back, &QPushButton::clicked, this, [this] { backButtonPressed(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_back);
    buttons->addWidget(m_start);

    auto* right = new QVBoxLayout;
    right->addLayout(form);
    right->addStretch();
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 12, 10);
    layout->addWidget(presets);
    layout->addLayout(right, 1);

    // isPageTextField repeats this list of eleven fields. A field added here but not there would
    // be connected, yet ignored by the event filter and by the handling of clicks outside.
    for (QLineEdit* edit : {m_longEdge, m_shortEdge, m_width, m_height, m_resolution, m_nameFields[0], m_nameFields[1],
                            m_nameFields[2], m_counterFields[0], m_counterFields[1], m_counterFields[2]}) {
        edit->installEventFilter(this);
        // textEdited comes from typing and not from setText, so the handlers and adjustUI can
        // rewrite a field without setting off another round.
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { textDidChange(edit); });
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { textDidEndEditing(edit); });
    }
}

void QXZevraneBatchOptionsViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The top-level window is known for certain only once the page is shown. Installing the same
    // filter again on a later show just moves it to the front, so activation is still handled
    // once.
    if (QWidget* top = window(); top && top != this)
        top->installEventFilter(this);
    adjustUI();
}

// Matches by pointer against the page's own fields. The title editor inside a preset cell is not
// among them, so its keys and clicks stay with the cell.
bool QXZevraneBatchOptionsViewController::isPageTextField(QObject* object) const
{
    for (const QLineEdit* edit : {m_longEdge, m_shortEdge, m_width, m_height, m_resolution, m_nameFields[0],
                                  m_nameFields[1], m_nameFields[2], m_counterFields[0], m_counterFields[1],
                                  m_counterFields[2]})
        if (object == edit)
            return true;
    return false;
}

bool QXZevraneBatchOptionsViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Activation of the window is the cue to look for preset files that were added or removed
    // meanwhile. The event is only observed here and goes on to the window.
    if (watched == window() && watched != this && event->type() == QEvent::WindowActivate) {
        windowDidBecomeKey();
        return false;
    }
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit || !isPageTextField(watched))
        return false;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Consumed; editing ends on the next turn and the change is handled once more.
            QPointer<QLineEdit> field(edit);
            QPointer<QXZevraneBatchOptionsViewController> self(this);
            // Clearing the focus makes the field finish editing, so textDidEndEditing may first
            // correct the text; textDidChange then stores what the field finally shows. The page
            // and the field are both watched, as either may be gone by the next turn.
            qxdispatch::asyncMain(whileAlive(self, [field](auto* self) {
                if (!field)
                    return;
                field->clearFocus();
                self->textDidChange(field);
            }));
            return true;
        }
    } else if (event->type() == QEvent::FocusIn) {
        QPointer<QLineEdit> field(edit);
        // The mouse press that brings the focus places the cursor afterwards and would drop a
        // selection made at once. The focus is checked again after the wait because the user may
        // have moved on within those 100 ms.
        qxdispatch::afterMs(100, whileAlive(field, [](auto* field) {
            if (field->hasFocus())
                field->selectAll();
        }));
    }
    return false;
}

// Returning true claims the press. That happens in one case: a preset is being named, the press
// falls outside its title field and the title is not acceptable. The cell is then marked, and the
// user has to correct the name first.
bool QXZevraneBatchOptionsViewController::judgeMouseDown(QObject* receiver)
{
    if (!isVisible())
        return false;
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget || widget->window() != window())
        return false;
    // m_mode is 1 from the press of the add button until cellDidEndEditing sets it back to 0.
    if (m_mode == 1 && m_editingPresetIndex != kNoEditing) {
        if (auto* cell = cellForRow(m_userTable, int(m_editingPresetIndex))) {
            // Presses inside the title field, or on a child of it, must reach it so that the
            // cursor can be moved while naming.
            if (widget == cell->titleEditField() || cell->titleEditField()->isAncestorOf(widget))
                return false;
            if (!cellShouldEndEditing(cell, cell->title())) {
                cell->highlightUnacceptedTitle();
                return true;
            }
            return false;
        }
    }
    // Labels and empty areas take no focus on a click, so a field would go on editing. Dropping
    // its focus by hand ends the edit and lets textDidEndEditing correct the value.
    if (!isPageTextField(widget)) {
        if (QWidget* focus = QApplication::focusWidget(); focus && isPageTextField(focus))
            focus->clearFocus();
    }
    return false;
}

// Replaces the options as a whole and refills the page. No table row is chosen here: adjustPresets
// keeps a match only if it was already the selected one, unless a row has just been picked.
void QXZevraneBatchOptionsViewController::setBatchOptions(const QXBatchOptions& options)
{
    m_options = options;
    adjustUI();
}

// Changes which bracket controls are enabled; the values stored for them in the options stay as
// they are.
void QXZevraneBatchOptionsViewController::setUseBrackets(bool use)
{
    m_useBrackets = use;
    adjustUI();
}

void QXZevraneBatchOptionsViewController::setOriginalFileName(const QString& name)
{
    m_originalFileName = name;
    updateFileNameSampleLabel();
}

// Merges the entries into the stored map: keys named in entries are overwritten, the others
// survive. Nothing on the page is refreshed here, so the caller follows up with adjustUI or
// adjustPresets.
void QXZevraneBatchOptionsViewController::updateProcessingSettingsWithDictionary(const QVariantMap& entries)
{
    QVariantMap settings = m_options.imageProcessingSettings();
    settings.insert(entries);
    m_options.setImageProcessingSettings(settings);
}

// Starts from fresh options, so size, naming, format and folder set earlier are dropped along with
// the old library preset. The constructor loads m_presetsGroups before calling this, because the
// preset is looked up there.
void QXZevraneBatchOptionsViewController::setPreset(const QXPreset& preset)
{
    m_options = QXBatchOptions::newBatchOptions();
    m_selectedIndex = kNoPreset;
    setBatchSettings({{kQXBatchSettingsPresetGroupId, preset.groupIdentifier()},
                      {kQXBatchSettingsPresetName, preset.name()},
                      {kQXBatchSettingsPresetUUID, preset.uuid()},
                      {kQXBatchSettingsPresetAmount, preset.amount()}});
}

// Replaces the whole settings map instead of merging, so sharpening, resolution and bracket values
// fall back to their defaults. If the group and preset are not found, both identifiers become
// empty strings and the amount its default, even when settings carried another amount.
void QXZevraneBatchOptionsViewController::setBatchSettings(const QVariantMap& settings)
{
    if (isInputBatchPresetExist(settings))
        m_options.setImageProcessingSettings(
            {{kQXBatchSettingsPresetGroupId, settings.value(kQXBatchSettingsPresetGroupId, QString())},
             {kQXBatchSettingsPresetUUID, settings.value(kQXBatchSettingsPresetUUID, QString())},
             {kQXBatchSettingsPresetAmount, settings.value(kQXBatchSettingsPresetAmount, kQXBatchDefaultPresetAmount)}});
    else
        m_options.setImageProcessingSettings({{kQXBatchSettingsPresetGroupId, QString()},
                                              {kQXBatchSettingsPresetUUID, QString()},
                                              {kQXBatchSettingsPresetAmount, kQXBatchDefaultPresetAmount}});
    adjustUI();
}

// Group and preset must match together: a known preset identifier under another group's identifier
// does not count. Groups left out of m_presetsGroups for being empty are not found either.
bool QXZevraneBatchOptionsViewController::isInputBatchPresetExist(const QVariantMap& settings) const
{
    const QString group = settings.value(kQXBatchSettingsPresetGroupId).toString();
    const QString uuid = settings.value(kQXBatchSettingsPresetUUID).toString();
    for (const auto& candidate : m_presetsGroups) {
        if (candidate->identifier() != group)
            continue;
        for (const auto& preset : QXPresetService::loadPresetsFromGroupIdentifier(group))
            if (preset && preset->uuid() == uuid)
                return true;
    }
    return false;
}

// A field that was never marked is missing from m_incorrect and reads as false, which gives the
// normal grey.
QColor QXZevraneBatchOptionsViewController::textFieldColor(QLineEdit* field) const
{
    return m_incorrect.value(field) ? QColor(Qt::red) : qxColorWithHEXString(QStringLiteral("#BBBBBB"));
}

void QXZevraneBatchOptionsViewController::setTextFieldColor(QLineEdit* field, bool incorrect)
{
    m_incorrect.insert(field, incorrect);
    field->setStyleSheet(QStringLiteral("color: %1;").arg(textFieldColor(field).name()));
}

// Runs on each edit by the user. The options take a value limited to the permitted range while the
// size fields keep the text as typed, so a half-typed number is marked red but not overwritten.
void QXZevraneBatchOptionsViewController::textDidChange(QLineEdit* edit)
{
    // Text that is not a number reads as 0, so letters in a size field are treated like a typed 0.
    const double value = edit->text().toDouble();
    if (edit == m_longEdge || edit == m_shortEdge || edit == m_width || edit == m_height) {
        setTextFieldColor(edit, value > kMaximumSide || value < kMinimumSide);
        // A number above kMaximumSide stays visible in red while the option holds kMaximumSide
        // itself; the next adjustUI shows that limited value.
        const double limited = std::clamp(value, kMinimumSide, kMaximumSide);
        if (edit == m_longEdge)
            m_options.setLongEdge(limited);
        else if (edit == m_shortEdge)
            m_options.setShortEdge(limited);
        else
            m_options.setDimensions(QSizeF(std::clamp(std::trunc(m_width->text().toDouble()), kMinimumSide, kMaximumSide),
                                           std::clamp(std::trunc(m_height->text().toDouble()), kMinimumSide, kMaximumSide)));
    } else if (edit == m_resolution) {
        updateResolutionSettings();
    } else {
        QXBatchNamingOptions* parts[] = {&m_options.prefixNamingOptions(), &m_options.baseNameNamingOptions(),
                                         &m_options.suffixNamingOptions()};
        for (int part = 0; part < 3; ++part) {
            if (edit == m_nameFields[part])
                parts[part]->setStringValue(edit->text());
            if (edit == m_counterFields[part]) {
                qint64 counter = edit->text().toLongLong();
                // Counters start at 1 or higher. "0", "-3", letters or an emptied field are
                // replaced by "1" at once, and the cursor is placed after the digit so typing can
                // go on.
                if (counter <= 0) {
                    counter = 1;
                    edit->setText(QStringLiteral("1"));
                    edit->setCursorPosition(1);
                }
                parts[part]->setCounterStartValue(counter);
            }
        }
    }
    // adjustUI is avoided here because it would rewrite the field under the cursor.
    adjustPresets();
    updateFileNameSampleLabel();
}

// Makes sure a size or resolution field is not left empty, zero or negative. Name and counter
// fields are passed over, as textDidChange already deals with them.
void QXZevraneBatchOptionsViewController::textDidEndEditing(QLineEdit* edit)
{
    const bool size = edit == m_longEdge || edit == m_shortEdge || edit == m_width || edit == m_height;
    if (!size && edit != m_resolution)
        return;
    // An empty resolution becomes "1" and is stored just below. An empty size becomes "0", fails
    // the check that follows and ends up as 1 in the field and in the options.
    if (edit->text().trimmed().isEmpty())
        edit->setText(edit == m_resolution ? QStringLiteral("1") : QStringLiteral("0"));
    if (edit->text().toDouble() > 0) {
        if (edit == m_resolution)
            updateResolutionSettings();
        return;
    }
    // Reached for zero, negative numbers and text that is not a number. For width and height the
    // other side is taken from the options, so "0" in the width of an 800 by 600 pair gives 1 by
    // 600.
    edit->setText(QStringLiteral("1"));
    if (edit == m_longEdge)
        m_options.setLongEdge(1);
    else if (edit == m_shortEdge)
        m_options.setShortEdge(1);
    else if (edit == m_width)
        m_options.setDimensions(QSizeF(1, m_options.dimensions().height()));
    else if (edit == m_height)
        m_options.setDimensions(QSizeF(m_options.dimensions().width(), 1));
    else
        updateResolutionSettings();
    adjustPresets();
}

// The stored resolution is per inch whatever the unit, and unit 1 means per centimetre. A stored
// 300 shows as 300 under unit 0 and as 300 / 2.54 = 118.11, so "118", under unit 1.
void QXZevraneBatchOptionsViewController::adjustResolution()
{
    const QVariantMap settings = m_options.imageProcessingSettings();
    const quint64 unit = settings.value(kQXZevraneBatchSettingsResolutionUnit, kQXZevraneBatchDefaultResolutionUnit).toULongLong();
    const double stored = settings.value(kQXZevraneBatchSettingsResolution, kQXZevraneBatchDefaultResolution).toDouble();
    // Remembers the unit the field's text is now in; updateResolutionSettings needs it to read the
    // number after the popup has already moved.
    m_storedResolutionUnit = unit;
    m_resolutionUnit->setCurrentIndex(int(unit));
    m_resolution->setText(QString::asprintf("%.0f", unit == 1 ? stored / 2.54 : stored));
}

void QXZevraneBatchOptionsViewController::updateResolutionSettings()
{
    // The field shows the unit stored before this change.
    double value = m_resolution->text().toDouble();
    if (m_storedResolutionUnit == 1)
        value *= 2.54;
    // With 300 per inch shown, switching to centimetres stores 300 with unit 1 and the field turns
    // to 118. Switching back reads 118 * 2.54 = 299.72, which rounds to 300, so the round trip
    // keeps the value.
    updateProcessingSettingsWithDictionary({{kQXZevraneBatchSettingsResolution, double(std::lround(value))},
                                            {kQXZevraneBatchSettingsResolutionUnit, quint64(m_resolutionUnit->currentIndex())}});
    // Rewrites the field in the new unit and updates m_storedResolutionUnit. Left out, the next
    // call would convert the number from the wrong unit.
    adjustResolution();
    adjustPresets();
}

void QXZevraneBatchOptionsViewController::updateFileNameSampleLabel()
{
    QString sample;
    if (!m_originalFileName.isEmpty()) {
        const std::optional<QString> name = m_options.properFileNameFromName(m_originalFileName, 0);
        // No name can be built from the present options, so the last good example stays on show.
        if (!name)
            return;
        sample = *name + u'.' + QXImageDestination::fileExtensionForType(m_options.saveType());
    }
    // Both parts are filled in by one arg call. Chained calls would take a "%2" inside the
    // translated text or a "%1" in a file name for a placeholder.
    m_sample->setText(QStringLiteral("%1 %2").arg(localized(QStringLiteral("Example:")), sample));
}

// Refills the preset popup for the group now shown. Index 0 is "None", so the group sits at index
// - 1. It leaves the current item to adjustUI, which selects it afterwards.
void QXZevraneBatchOptionsViewController::updatePresetPopup()
{
    const int groupIndex = m_groupPopup->currentIndex();
    if (groupIndex <= 0)
        return;
    const auto group = m_presetsGroups.value(groupIndex - 1);
    if (!group)
        return;
    const auto presets = QXPresetService::sortPresets(QXPresetService::loadPresetsFromGroupIdentifier(group->identifier()));
    m_presetPopup->clear();
    for (const auto& preset : presets)
        m_presetPopup->addItem(preset->name());
    const QVariant uuid = m_options.imageProcessingSettings().value(kQXBatchSettingsPresetUUID);
    // An identifier that is present but empty means a group was chosen without a preset, so the
    // first one in sorted order is taken. A missing key is left alone. Because this writes to
    // m_options, adjustUI reads the settings afresh after calling it.
    if (!presets.isEmpty() && uuid.isValid() && uuid.toString().isEmpty())
        updateProcessingSettingsWithDictionary({{kQXBatchSettingsPresetGroupId, presets.first()->groupIdentifier()},
                                                {kQXBatchSettingsPresetUUID, presets.first()->uuid()}});
}

// Choosing "None" empties both identifiers, which makes adjustUI hide the preset and amount rows.
// Choosing a group also picks its first preset in sorted order.
void QXZevraneBatchOptionsViewController::presetGroupChanged(int index)
{
    if (index <= 0) {
        updateProcessingSettingsWithDictionary({{kQXBatchSettingsPresetGroupId, QString()}, {kQXBatchSettingsPresetUUID, QString()}});
    } else if (const auto group = m_presetsGroups.value(index - 1)) {
        const auto presets = QXPresetService::sortPresets(QXPresetService::loadPresetsFromGroupIdentifier(group->identifier()));
        // Groups were checked for presets when the page was built, but they are read again here
        // and may have been emptied since.
        if (presets.isEmpty())
            updateProcessingSettingsWithDictionary({{kQXBatchSettingsPresetGroupId, group->identifier()},
                                                    {kQXBatchSettingsPresetName, QString()},
                                                    {kQXBatchSettingsPresetUUID, QString()}});
        else
            updateProcessingSettingsWithDictionary({{kQXBatchSettingsPresetGroupId, group->identifier()},
                                                    {kQXBatchSettingsPresetUUID, presets.first()->uuid()}});
        updatePresetPopup();
    }
    adjustUI();
}

// The index counts in sorted order, so the presets must be sorted here exactly as
// updatePresetPopup sorted them for display. Just the preset identifier changes; group and amount
// stay.
void QXZevraneBatchOptionsViewController::presetChanged(int index)
{
    const int groupIndex = m_groupPopup->currentIndex();
    const auto group = m_presetsGroups.value(groupIndex - 1);
    if (groupIndex <= 0 || !group)
        return;
    const auto presets = QXPresetService::sortPresets(QXPresetService::loadPresetsFromGroupIdentifier(group->identifier()));
    if (const auto preset = presets.value(index))
        updateProcessingSettingsWithDictionary({{kQXBatchSettingsPresetUUID, preset->uuid()}});
    adjustUI();
}

QString QXZevraneBatchOptionsViewController::sharpenImageNameForLevel(qint64 level)
{
    switch (level) {
    case 1:
        return QStringLiteral("sharpen_low");
    case 2:
        return QStringLiteral("sharpen_medium");
    case 3:
        return QStringLiteral("sharpen_high");
    default:
        return QStringLiteral("sharpen_none");
    }
}

// A level outside 0 to 3, which a preset file may hold, is drawn as level 0: 7 lights the first
// stop and pushes "None". The stored setting is not changed by this.
void QXZevraneBatchOptionsViewController::updateSharpenPicture(qint64 level)
{
    m_sharpenSliderImageName = sharpenImageNameForLevel(level);
    const qint64 shown = level >= 0 && level <= 3 ? level : 0;
    m_sharpenSlider->setPixmap(sharpenPicture(shown, m_sharpenSlider->size()));
    for (int tag = 0; tag < 4; ++tag)
        m_sharpenButtons[tag]->setPushed(tag == shown);
}

// The path for the visible buttons: it stores the level, checks the preset match, then brings the
// hidden segmented control and the picture to the same level.
void QXZevraneBatchOptionsViewController::sharpenLevelSelected(int tag)
{
    updateProcessingSettingsWithDictionary({{kQXZevraneBatchSettingsSharpeningLevel, qint64(tag)}});
    adjustPresets();
    m_sharpen->setSelectedSegment(tag);
    updateSharpenPicture(tag);
}

// Writes m_options out to the controls. m_adjusting stops a nested call and silences the toggle
// and slider handlers meanwhile. Since it also resets the text fields, the typing handlers call
// adjustPresets instead.
void QXZevraneBatchOptionsViewController::adjustUI()
{
    if (m_adjusting)
        return;
    m_adjusting = true;
    const QVariantMap settings = m_options.imageProcessingSettings();
    // A save type that is not in the list gives -1, which leaves the popup without a current item.
    m_typePopup->setCurrentIndex(int(saveTypes().indexOf(m_options.saveType())));
    m_jpegQuality->setValue(m_options.compressionQuality() * 100);
    m_outputFolderPath->setText(m_options.outputFolderPath());
    m_outputFolderIcon->setVisible(m_options.chooseFolder());
    m_saveToType->setCurrentIndex(m_options.chooseFolder() ? 1 : 0);
    const qint64 sharpenLevel = settings.value(kQXZevraneBatchSettingsSharpeningLevel, 0).toLongLong();
    m_sharpen->setSelectedSegment(int(sharpenLevel));
    updateSharpenPicture(sharpenLevel);

    m_hdrSettingsLabel->setEnabled(m_useBrackets);
    m_alignment->setEnabled(m_useBrackets);
    m_ghostReduction->setEnabled(m_useBrackets);
    m_alignment->setChecked(settings.value(kQXZevraneBatchSettingsAlignment).toBool());
    m_ghostReduction->setChecked(settings.value(kQXZevraneBatchSettingsGhostReduction).toBool());
    m_chromatic->setChecked(settings.value(kQXZevraneBatchSettingsChromaticAberrationReduction).toBool());
    m_colorDenoise->setChecked(settings.value(kQXZevraneBatchSettingsColorDenoise).toBool());
    // The two ghost reduction choices need bracketed input as well as the ghost setting itself.
    const bool ghost = m_useBrackets && settings.value(kQXZevraneBatchSettingsGhostReduction).toBool();
    m_referenceImage->setEnabled(ghost);
    m_amountPopup->setEnabled(ghost);
    m_referenceImage->setCurrentIndex(int(settings.value(kQXZevraneBatchSettingsReferenceImage, kQXZevraneBatchDefaultReferenceImage).toLongLong()));
    m_amountPopup->setCurrentIndex(int(settings.value(kQXZevraneBatchSettingsAmount, kQXZevraneBatchDefaultAmount).toLongLong()));

    // Types above 3 are shown as "Width and height", the last entry; the stored type stays as it
    // was.
    m_sizeMode->setCurrentIndex(int(std::min<quint64>(m_options.sizeToFitType(), 3)));
    m_dontEnlarge->setEnabled(m_options.sizeToFitType() != 0);
    // At the original size the box is ticked and disabled whatever the option says. With type 0
    // and doNotEnlarge false it shows a tick, the option stays false, and picking "Long edge"
    // brings the unticked box back.
    m_dontEnlarge->setChecked(m_options.sizeToFitType() == 0 || m_options.doNotEnlarge());
    m_longEdge->setText(QString::number(m_options.longEdge()));
    m_shortEdge->setText(QString::number(m_options.shortEdge()));
    m_width->setText(QString::number(m_options.dimensions().width()));
    m_height->setText(QString::number(m_options.dimensions().height()));
    const QXBatchNamingOptions* parts[] = {&m_options.prefixNamingOptions(), &m_options.baseNameNamingOptions(),
                                           &m_options.suffixNamingOptions()};
    for (int part = 0; part < 3; ++part) {
        m_nameFields[part]->setText(parts[part]->stringValue());
        m_counterFields[part]->setText(QString::number(parts[part]->counterStartValue()));
        m_counterEnabled[part]->setChecked(parts[part]->isCounterEnabled());
    }
    m_letterCaseButtons[qint64(m_options.letterCase())]->setChecked(true);

    // Rebuilt on each pass with "None" in front, then one entry per element of m_presetsGroups,
    // which gives the shift by one used below.
    m_groupPopup->clear();
    m_groupPopup->addItem(localized(QStringLiteral("None")));
    for (const auto& group : m_presetsGroups)
        m_groupPopup->addItem(group->name() == QXPreset::kDefaultGroupIdentifier ? localized(QStringLiteral("User")) : group->name());
    const QString groupId = settings.value(kQXBatchSettingsPresetGroupId).toString();
    const bool noGroup = groupId.isEmpty();
    for (QWidget* widget : {static_cast<QWidget*>(m_presetPopup), static_cast<QWidget*>(m_presetAmount),
                            static_cast<QWidget*>(m_presetLabel), static_cast<QWidget*>(m_amountLabel)})
        widget->setHidden(noGroup);
    if (!m_presetsGroups.isEmpty()) {
        // Stays 0, "None", when the stored group is not in the list; the third group gives index
        // 3.
        int groupIndex = 0;
        for (qsizetype i = 0; i < m_presetsGroups.size(); ++i)
            if (m_presetsGroups.at(i)->identifier() == groupId)
                groupIndex = int(i) + 1;
        m_groupPopup->setCurrentIndex(groupIndex);
        if (groupIndex != 0) {
            updatePresetPopup();
            const auto presets = QXPresetService::sortPresets(
                QXPresetService::loadPresetsFromGroupIdentifier(m_presetsGroups.at(groupIndex - 1)->identifier()));
            int presetIndex = 0;
            // Read from m_options and not from the settings copy above, because updatePresetPopup
            // may just have stored a first preset. An identifier that is not found leaves index 0.
            const QString uuid = m_options.imageProcessingSettings().value(kQXBatchSettingsPresetUUID).toString();
            for (qsizetype i = 0; i < presets.size(); ++i)
                if (presets.at(i)->uuid() == uuid)
                    presetIndex = int(i);
            m_presetPopup->setCurrentIndex(presetIndex);
        }
    }
    m_presetAmount->setValue(m_options.imageProcessingSettings().value(kQXBatchSettingsPresetAmount, 1.0).toDouble() * 100);
    adjustResolution();
    // The size fields now show values from the options, so red marks left from typing no longer
    // apply.
    for (QLineEdit* edit : {m_longEdge, m_shortEdge, m_width, m_height})
        setTextFieldColor(edit, false);
    // The flag is released before the last two steps, which read the finished options and set the
    // sample text and the preset selection.
    m_adjusting = false;
    updateFileNameSampleLabel();
    adjustPresets();
}

// Path and flag are set together: the flag alone would point at no folder, and the path alone
// would leave the popup on the original's folder.
void QXZevraneBatchOptionsViewController::chooseFolder(const QString& folder)
{
    if (folder.isEmpty())
        return;
    m_options.setOutputFolderPath(folder);
    m_options.setChooseFolder(true);
    m_options.setSaveOutputPath(true);
    adjustUI();
}

// The options are saved as last used before the callback runs, so they are kept whatever the
// callback does with the page. A failed save does not hold up the start.
void QXZevraneBatchOptionsViewController::startButtonPressed()
{
    updateLastUsedPreset();
    if (m_startCallback)
        m_startCallback(m_options);
}

void QXZevraneBatchOptionsViewController::backButtonPressed()
{
    if (m_cancelCallback)
        m_cancelCallback();
}

// ---- option presets

QList<QXBatchOptions> QXZevraneBatchOptionsViewController::presetsFromPath(const QString& folder)
{
    QList<QXBatchOptions> presets;
    // An empty path would mean the current directory to QDir, and unrelated files could be picked
    // up from there.
    if (folder.isEmpty())
        return presets;
    const QDir root(folder);
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.") + kQXBatchOptionsPresetExtension}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // The iterator promises no order. Sorting by path keeps the rows the same from one load to the
    // next.
    files.sort();
    const bool sandboxed = qEnvironmentVariableIsSet("APP_SANDBOX_CONTAINER_ID");
    for (const QString& file : files) {
        std::optional<QXBatchOptions> preset = QXBatchOptions::readFromFile(file);
        // A file that cannot be read as options is passed over, and the rest still load.
        if (!preset)
            continue;
        const QString relative = root.relativeFilePath(file);
        // The name comes from the path and replaces the one inside the file: "Print/Large" plus a
        // dot and the extension gives "Print/Large". The extra 1 is the dot. presetPath puts the
        // two together again.
        preset->setName(relative.left(relative.size() - kQXBatchOptionsPresetExtension.size() - 1));
        if (sandboxed)
            preset->setChooseFolder(true);
        presets.append(*preset);
    }
    return presets;
}

// Fills both lists from disk, which leaves the last-used preset among the user ones. Both callers
// go on to moveLastUsedToDefaults, which sorts that out and reloads the tables.
void QXZevraneBatchOptionsViewController::loadBatchingOptionsPresets()
{
    m_defaultPresets = presetsFromPath(QXBundle::appBundle().pathForResource(kBuiltInPresetsFolderName, QString()));
    m_userPresets = presetsFromPath(presetsFolderPath());
}

// The last-used preset is saved in the user folder but shown below the built-in ones. It is
// appended so that it comes last, where the constructor expects it. The loop stops after the move,
// as the list has just become shorter.
void QXZevraneBatchOptionsViewController::moveLastUsedToDefaults()
{
    for (qsizetype i = 0; i < m_userPresets.size(); ++i) {
        if (m_userPresets.at(i).name() == QXBOLastUsedPresetName) {
            m_defaultPresets.append(m_userPresets.takeAt(i));
            break;
        }
    }
    reloadTables();
}

void QXZevraneBatchOptionsViewController::reloadTables()
{
    if (m_defaultTable)
        m_defaultTable->reloadData();
    if (m_userTable)
        m_userTable->reloadData();
}

// Expects the raw preset name, not the translated title. "email" is tested before "web" and in any
// letter case, so "Web Email" gets the email icon, while the last-used name must match exactly.
// Other names give an empty string.
QString QXZevraneBatchOptionsViewController::iconNameForPresetName(const QString& name)
{
    const QString lower = name.toLower();
    if (lower.contains(QStringLiteral("email")))
        return QStringLiteral("emailIcon");
    if (lower.contains(QStringLiteral("web")))
        return QStringLiteral("webIcon");
    if (name == QXBOLastUsedPresetName)
        return QStringLiteral("last_used_icon");
    return {};
}

// Finds the preset equal to the current options and decides from it whether a new preset may be
// added. Handlers that change an option end here, directly or through adjustUI.
void QXZevraneBatchOptionsViewController::adjustPresets()
{
    const QList<QXBatchOptions> all = allBatchOptionsPresets();
    quint64 match = kNoPreset;
    // Searched from the end, so of two equal presets with one name the later wins. The name is
    // compared separately, so equal settings under another name do not match.
    for (qsizetype i = all.size() - 1; i >= 0; --i) {
        if (all.at(i) == m_options && all.at(i).name() == m_options.name()) {
            match = quint64(i);
            break;
        }
    }
    // The options count as a preset only while that preset stays the chosen one.
    if (m_initialPresetSelected && match != m_selectedIndex)
        match = kNoPreset;
    if (match != kNoPreset && match >= quint64(all.size()))
        match = kNoPreset;
    m_initialPresetSelected = true;
    m_selectedIndex = match;
    // A preset can be added only when the options match no chosen preset and no other name is
    // being typed.
    m_addPreset->setEnabled(match == kNoPreset && m_editingPresetIndex == kNoEditing);
    updatePresetsSelection();
}

// A selected row loses its mark as soon as the options differ from it. Undoing the change does not
// bring the mark back, since the stored row is already -1; a new click does.
void QXZevraneBatchOptionsViewController::updatePresetsSelection()
{
    if (m_defaultTableSelection >= 0 && m_defaultTableSelection < m_defaultPresets.size()
        && !(m_defaultPresets.at(m_defaultTableSelection) == m_options))
        m_defaultTableSelection = -1;
    if (m_userTableSelection >= 0 && m_userTableSelection < m_userPresets.size()
        && !(m_userPresets.at(m_userTableSelection) == m_options))
        m_userTableSelection = -1;
    for (int row = 0; row < m_defaultPresets.size(); ++row)
        if (auto* cell = cellForRow(m_defaultTable, row))
            cell->setSelected(row == m_defaultTableSelection);
    for (int row = 0; row < m_userPresets.size(); ++row)
        if (auto* cell = cellForRow(m_userTable, row))
            cell->setSelected(row == m_userTableSelection);
}

// May return null, so callers check. A visible cell with this row number is preferred, and a
// hidden one is returned only when no visible cell has it.
QXZevraneBatchOptionsPresetCellView* QXZevraneBatchOptionsViewController::cellForRow(QXSOutlineView* table, int row) const
{
    if (!table)
        return nullptr;
    // The cells carry no meta-object of their own: found by their C++ type.
    QXZevraneBatchOptionsPresetCellView* hidden = nullptr;
    for (QWidget* widget : table->findChildren<QWidget*>()) {
        auto* cell = dynamic_cast<QXZevraneBatchOptionsPresetCellView*>(widget);
        if (!cell || cell->row() != row)
            continue;
        if (!cell->isHidden())
            return cell;
        hidden = cell;
    }
    return hidden;
}

int QXZevraneBatchOptionsViewController::numberOfRows(QXSOutlineView* outline)
{
    if (outline == m_defaultTable)
        return int(m_defaultPresets.size());
    if (outline == m_userTable)
        return int(m_userPresets.size());
    return 0;
}

// A reused cell may still carry the state of another row, so its properties are set again here.
// The icon is cleared first because the user branch sets none.
QWidget* QXZevraneBatchOptionsViewController::viewForRow(QXSOutlineView* outline, int row, QWidget* reusable)
{
    auto* cell = dynamic_cast<QXZevraneBatchOptionsPresetCellView*>(reusable);
    if (!cell)
        cell = new QXZevraneBatchOptionsPresetCellView;
    cell->setDelegate(this);
    cell->setRow(row);
    cell->setIconName(QString());
    if (outline == m_userTable) {
        cell->setType(QXZevraneBatchOptionsPresetCellView::User);
        // User names are shown as typed, while the built-in ones below are looked up as
        // localization keys.
        cell->setTitle(m_userPresets.value(row).name());
        // With kNoEditing in m_editingPresetIndex no row is drawn as being renamed.
        cell->setEditing(quint64(row) == m_editingPresetIndex);
        cell->setSelected(row == m_userTableSelection);
    } else {
        const QString name = m_defaultPresets.value(row).name();
        cell->setType(QXZevraneBatchOptionsPresetCellView::BuiltIn);
        cell->setTitle(localized(name));
        cell->setIconName(iconNameForPresetName(name));
        cell->setEditing(false);
        cell->setSelected(row == m_defaultTableSelection);
    }
    return cell;
}

void QXZevraneBatchOptionsViewController::didClickRow(QXSOutlineView* outline, int row, QMouseEvent*)
{
    if (outline == m_userTable)
        chooseUserPresetRow(row);
    else if (outline == m_defaultTable)
        chooseDefaultPresetRow(row);
}

// Copies the preset, so later changes on the page do not alter the list entry. The selection and
// the cleared m_initialPresetSelected must be in place before adjustUI, whose last step uses both.
void QXZevraneBatchOptionsViewController::chooseDefaultPresetRow(qint64 row)
{
    if (row < 0 || row >= m_defaultPresets.size())
        return;
    m_userTableSelection = -1;
    m_defaultTableSelection = row;
    m_options = m_defaultPresets.at(row).copy();
    m_initialPresetSelected = false;
    adjustUI();
}

void QXZevraneBatchOptionsViewController::chooseUserPresetRow(qint64 row)
{
    // A click on the row being named must not load it as a choice, since its name is not settled
    // yet.
    if (row < 0 || row >= m_userPresets.size() || quint64(row) == m_editingPresetIndex)
        return;
    m_defaultTableSelection = -1;
    m_userTableSelection = row;
    m_options = m_userPresets.at(row).copy();
    m_initialPresetSelected = false;
    adjustUI();
}

void QXZevraneBatchOptionsViewController::createPresetButtonPressed()
{
    // Options equal to fresh ones would make a preset that does nothing, so the user is told that
    // no parameter was changed and no row is created.
    if (m_options == QXBatchOptions::newBatchOptions()) {
        const QXError error(ErrorDomain, -1, localized(kNoParametersChangedText));
        QXAlert::beginSheetModalForWindow(window(), error.localizedDescription(), QString(), {localized(QStringLiteral("OK"))});
        return;
    }
    m_mode = 1;
    createPresetWithName(localized(kPresetNameText), true);
}

// Appends a copy of the current options as a user preset. With edit set it exists in memory alone,
// and the file is written when cellDidEndEditing accepts the name. Without edit it is saved at
// once, under the standard name unless it is the last-used one.
void QXZevraneBatchOptionsViewController::createPresetWithName(const QString& name, bool edit)
{
    m_options.setName(edit || name == QXBOLastUsedPresetName ? name : localized(kPresetNameText));
    m_userPresets.append(m_options.copy());
    if (edit)
        editPresetNameAtIndex(m_userPresets.size() - 1);
    else
        saveBatchOptionsPreset(m_userPresets.last());
    m_userTable->reloadData();
    // The y value is the lower edge of the last row: with five presets, five times the row height.
    // This scrolls the new row into view.
    m_userTable->ensureVisible(0, int(m_userPresets.size()) * QXZevraneBatchOptionsPresetCellView::kRowHeight);
    adjustUI();
    // Done after the reload and adjustUI, so that the cell now showing the row is the one that
    // opens its editor.
    if (edit)
        if (auto* cell = cellForRow(m_userTable, int(m_userPresets.size() - 1)))
            cell->setEditing(true);
}

// The index has to be set before the reload, because viewForRow compares it with the row to decide
// which cell opens for editing.
void QXZevraneBatchOptionsViewController::editPresetNameAtIndex(qint64 row)
{
    m_editingPresetIndex = quint64(row);
    m_userTable->reloadData();
}

// A typed name becomes a file name, so path separators, control characters, a leading dot and ".."
// are refused: "v1.2" passes, "v1..2" and "a/b" do not. Names with a slash can still come from
// subfolders when presets are loaded.
bool QXZevraneBatchOptionsViewController::isAcceptablePresetName(const QString& trimmed)
{
    if (trimmed.isEmpty() || trimmed.startsWith(u'.') || trimmed.contains(QStringLiteral("..")))
        return false;
    for (const QChar c : trimmed)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            return false;
    return true;
}

// Decides whether a typed name may stand. judgeMouseDown asks it too before letting a click leave
// the title field. A refusal may write the title back without its trailing blanks.
bool QXZevraneBatchOptionsViewController::cellShouldEndEditing(QXZevraneBatchOptionsPresetCellView* cell, const QString& title)
{
    const QString trimmed = trimmedTrailing(title);
    if (!isAcceptablePresetName(trimmed)) {
        if (trimmed != title)
            cell->setTitle(trimmed);
        return false;
    }
    // The comparison below applies to user rows; a built-in cell or a row out of range has nothing
    // to compare with.
    if (cell->type() != QXZevraneBatchOptionsPresetCellView::User || cell->row() < 0 || cell->row() >= m_userPresets.size())
        return true;
    for (qsizetype i = 0; i < m_userPresets.size(); ++i) {
        // Two user presets with one name would share one file, and saving the second would
        // overwrite the first. The row itself is skipped, so keeping its present name is accepted.
        // Letter case counts in the comparison.
        if (i != cell->row() && m_userPresets.at(i).name() == trimmed) {
            cell->setTitle(trimmed);
            return false;
        }
    }
    return true;
}

void QXZevraneBatchOptionsViewController::cellDidEndEditing(QXZevraneBatchOptionsPresetCellView* cell, const QString& title)
{
    const qint64 row = cell->row();
    if (cell->type() != QXZevraneBatchOptionsPresetCellView::User || row < 0 || row >= m_userPresets.size())
        return;
    m_mode = 0;
    // The name must be set before saving, since the path of the file is built from it.
    m_userPresets[row].setName(title);
    saveBatchOptionsPreset(m_userPresets.at(row));
    // Cleared before the later reload, so that viewForRow draws the row as an ordinary one and the
    // add button can be enabled again.
    m_editingPresetIndex = kNoEditing;
    // Preset indexes count the built-in list first and then the user list: with 6 built-in
    // presets, user row 2 is index 8.
    m_selectedIndex = quint64(m_defaultPresets.size() + row);
    m_options = m_userPresets.at(row).copy();
    m_defaultTableSelection = -1;
    m_userTableSelection = row;
    QPointer<QXZevraneBatchOptionsViewController> self(this);
    // The cell reports from inside its own event handling: rebuild the rows afterwards.
    qxdispatch::asyncMain(whileAlive(self, [](auto* self) {
        self->m_userTable->reloadData();
        self->m_initialPresetSelected = false;
        self->adjustUI();
    }));
}

// Returns an empty path for a name that would leave the folder, such as "../x", or for an empty
// name. Saving and deleting both treat that as a failure and touch no file.
QString QXZevraneBatchOptionsViewController::presetPath(const QXBatchOptions& preset) const
{
    const QString folder = presetsFolderPath();
    const QString path = QDir(folder).filePath(preset.name() + u'.' + kQXBatchOptionsPresetExtension);
    // Names come from typing and from file names: the file always stays in the folder.
    if (preset.name().isEmpty() || !qxfile::isInsideFolder(path, folder) || QDir::cleanPath(path) == QDir::cleanPath(folder))
        return {};
    return path;
}

bool QXZevraneBatchOptionsViewController::saveBatchOptionsPreset(const QXBatchOptions& preset)
{
    const QString path = presetPath(preset);
    if (path.isEmpty())
        return false;
    // Creates the file's own parent and not just the presets folder, because a name such as
    // "Print/Large" lies in a subfolder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return preset.writeToFile(path);
}

// Works on a copy, so the options on the page keep their own name. Just the file is written; the
// row in the table changes when the presets are next loaded from disk.
void QXZevraneBatchOptionsViewController::updateLastUsedPreset()
{
    QXBatchOptions lastUsed = m_options.copy();
    lastUsed.setName(QXBOLastUsedPresetName);
    lastUsed.setSaveOutputPath(true);
    saveBatchOptionsPreset(lastUsed);
}

void QXZevraneBatchOptionsViewController::cellDidDelete(QXZevraneBatchOptionsPresetCellView* cell)
{
    const qint64 row = cell->row();
    if (cell->type() != QXZevraneBatchOptionsPresetCellView::User || row < 0 || row >= m_userPresets.size())
        return;
    const QString path = presetPath(m_userPresets.at(row));
    // The file goes first. If it cannot be removed the row stays, so the list does not hide a
    // preset that would return on the next load.
    if (path.isEmpty() || !QFile::remove(path))
        return;
    m_userPresets.removeAt(row);
    // Rows below the removed one move up: with row 4 selected, deleting row 2 leaves 3 selected,
    // and deleting row 4 itself leaves none.
    if (m_userTableSelection == row)
        m_userTableSelection = -1;
    else if (m_userTableSelection > row)
        --m_userTableSelection;
    QPointer<QXZevraneBatchOptionsViewController> self(this);
    // The cell is still handling its own event, as in cellDidEndEditing, so the rows are rebuilt
    // on the next turn.
    qxdispatch::asyncMain(whileAlive(self, [](auto* self) {
        self->m_userTable->reloadData();
        self->adjustUI();
    }));
}

void QXZevraneBatchOptionsViewController::windowDidBecomeKey()
{
    // A reload now would throw away the row being named, which is not on disk yet.
    if (m_editingPresetIndex != kNoEditing)
        return;
    const QStringList files = QDir(presetsFolderPath()).entryList({QStringLiteral("*.") + kQXBatchOptionsPresetExtension}, QDir::Files);
    // The 1 stands for the last-used preset, which was moved to the other list but still has its
    // file here: three user presets and four files mean nothing has changed.
    if (m_userPresets.size() + 1 == files.size())
        return;
    loadBatchingOptionsPresets();
    moveLastUsedToDefaults();
    // Rows may have shifted with the new lists, so the old row numbers are dropped before
    // adjustPresets compares and marks the cells.
    m_defaultTableSelection = m_userTableSelection = -1;
    adjustPresets();
}
