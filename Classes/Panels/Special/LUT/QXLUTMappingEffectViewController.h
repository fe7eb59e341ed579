#pragma once

#include "Classes/Panels/Effects/Special/QXCustomEffectViewController.h"

#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

class QFileDialog;
class QXASuperMenu;
class QXContainer;
class QXHistoryManagerProtocol;
class QXSuperMenuItem;

// The LUT panel: a button whose menu loads a LUT file, opens the download page, lists the
// recent files and the engine's own, previewing each entry while the pointer rests on it; and
// the Amount, Zoom, Contrast and Saturation sliders. The chosen file is the "Texture"
// parameter's optional data (path as chosen and name); the parameter's effect renders it from
// the history's copy.
class QXLUTMappingEffectViewController : public QXCustomEffectViewController {
public:
    static inline const QString kTextureParameter = QStringLiteral("Texture");
    static inline const QString kRecentLutsFileName = QStringLiteral("recentLuts.plist");
    static inline const QString kQXLUTMappingRecentLutPathsKey = QStringLiteral("QXLUTMappingRecentLutPathsKey");
    static inline const QString kQXLUTMappingParamDirURLKey = QStringLiteral("QXLUTMappingParamDirURLKey");
    // The download page is a setting; only an https address is ever opened.
    static inline const QString kLutDownloadPageKey = QStringLiteral("QXLUTDownloadPageURL");
    static inline const QString kDefaultLutDownloadPage = QStringLiteral("https://zevrane.com/luts");
    static inline const QString kChooseLutTitle = QStringLiteral("Choose LUT");
    static inline const QStringList kLutExtensions { QStringLiteral("cube"), QStringLiteral("3dl"),
        QStringLiteral("csp"), QStringLiteral("look") };
    static constexpr qsizetype kMaxRecentLuts = 5;

    explicit QXLUTMappingEffectViewController(QWidget* parent = nullptr);
    ~QXLUTMappingEffectViewController() override;

    QSizeF preferredContentSize() const override;
    void setViewModel(const std::shared_ptr<QXEffectViewModel>& viewModel) override;

    void configureView();
    void updateUI();
    void onChooseLut();
    // Applies the file to the parameter; confirming also copies it into the history, marks it
    // and makes it the newest recent file. False when the file could not be used (confirming
    // shows why).
    bool selectLutWithPath(const QString& path) { return selectLutWithPath(path, true); }
    bool selectLutWithPath(const QString& path, bool validateMenu);
    QFileDialog* loadLutFileAction();
    bool downloadLutFilesAction();
    void recentLutSelectedAction(const QXSuperMenuItem& item);
    void bundleLutSelectedAction(const QXSuperMenuItem& item);
    void recentLutHighlightedAction(const QXSuperMenuItem& item);
    void bundleLutHighlightedAction(const QXSuperMenuItem& item);

    std::shared_ptr<QXASuperMenu> chooseLutMenu();
    QXAbstractButton* chooseLutButton() const { return m_chooseLutButton; }
    QString selectedLutPath() const { return m_selectedLutPath; }
    bool recentLutSelected() const { return m_recentLutSelected; }

    // The recent-LUTs file in the app-group container: {paths newest first, last panel file}.
    static QString recentLutPlistPath();
    // Entries of the wrong type are dropped; a missing or unreadable file reads as empty.
    static QVariantMap recentLutProperties();
    static bool setRecentLutProperties(const QVariantMap& properties);
    static QStringList recentLutPaths();
    static void addRecentLutPath(const QString& path);
    static void validateRecentLutPaths();
    // The engine's LUT files, read once per process (again while the folder cannot be listed).
    static QStringList bundleLutPaths();

    void effectViewModelEffectParameterDidChange(QXEffectViewModel*, const QVariantMap& info) override;
    void effectViewModelEffectDidResetParams(QXEffectViewModel*) override;

protected:
    bool hasRowList() const override { return false; }
    void viewDidLoad() override;

private:
    std::shared_ptr<QXIPParameter> textureParameter();
    std::shared_ptr<QXHistoryManagerProtocol> historyManager();
    void showCannotOpenAlert(const QString& path, const QString& reason);
    void previewLut(const QString& path);
    // Copies previews left in the history's resources that no step uses are removed.
    void removePreviewCopies();

    QXAbstractButton* m_chooseLutButton = nullptr;
    QXContainer* m_amountContainer = nullptr;
    QXContainer* m_zoomContainer = nullptr;
    QXContainer* m_contrastContainer = nullptr;
    QXContainer* m_saturationContainer = nullptr;
    std::shared_ptr<QXASuperMenu> m_chooseLutMenu;
    QString m_selectedLutPath;
    bool m_recentLutSelected = false;
    const void* m_configuredEffect = nullptr;
    QStringList m_previewedPaths;
    std::optional<QSet<QString>> m_resourcesBeforePreview;
};
