#pragma once

// What the tests of the panels that open files share: the panels' window-modal open panels
// and alerts found and answered as a user would, and small LUT files.

#include "tests/PanelsEffects/Support/QXEffectPanelsTestDocument.h"

#include "Platform/QXFileManager.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

namespace filepanelstest {

inline QFileDialog* shownFileDialog()
{
    QFileDialog* found = nullptr;
    effectpanelstest::waitFor([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
                found = dialog;
        return found != nullptr;
    }, 3000);
    return found;
}

// Chooses `path` in the open panel that is showing; false when none shows.
inline bool chooseInFileDialog(const QString& path)
{
    QFileDialog* dialog = shownFileDialog();
    if (!dialog)
        return false;
    dialog->selectFile(path);
    QMetaObject::invokeMethod(dialog, "accept");
    QCoreApplication::processEvents();
    return true;
}

// The text ("message\ninformative") of the alert that shows, closed; empty when none came.
inline QString takeAlert(int timeoutMs = 1500)
{
    QString text;
    effectpanelstest::waitFor([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                text = box->text() + u'\n' + box->informativeText();
                box->close();
                return true;
            }
        return false;
    }, timeoutMs);
    QCoreApplication::processEvents();
    return text;
}

// A 2 × 2 × 2 table that maps every colour through `map` (red fastest, as .cube files run).
inline QString writeCube(const QString& path, const std::function<QColor(float r, float g, float b)>& map)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream out(&file);
    out << "TITLE \"test\"\nLUT_3D_SIZE 2\n";
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r) {
                const QColor c = map(float(r), float(g), float(b));
                out << c.redF() << ' ' << c.greenF() << ' ' << c.blueF() << '\n';
            }
    return path;
}

inline QString writeInvertingCube(const QString& path)
{
    return writeCube(path, [](float r, float g, float b) { return QColor::fromRgbF(1 - r, 1 - g, 1 - b); });
}

inline QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A document over the real processor and history, its files in a container of its own.
class FilePanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(container.isValid() && files.isValid());
        qxfile::setContainerDirectory(container.path());
        doc = std::make_unique<effectpanelstest::TestDocument>();
    }
    void TearDown() override
    {
        takeAlert(0);
        doc.reset();
        qxfile::setContainerDirectory({});
    }
    QString file(const QString& name) const { return QDir(files.path()).filePath(name); }

    QTemporaryDir container { testsupport::containerFolderTemplate() };
    QTemporaryDir files;
    std::unique_ptr<effectpanelstest::TestDocument> doc;
};

} // namespace filepanelstest

namespace filepanelstest {

// `Panel` in a window, bound to the effect of a new catalogue filter on the active layer.
template <class Panel> struct ShownPanel {
    ShownPanel(effectpanelstest::TestDocument& doc, const QString& filterID, const QString& effectID, int width = 260)
    {
        filter = doc.addFilter(filterID);
        effect = effectpanelstest::effectOf(filter, effectID);
        binding = effectpanelstest::bindEffect(doc, filter, effect);
        window.setAutoFillBackground(true);
        panel = new Panel(&window);
        panel->setMainModel(&doc);
        panel->setViewModel(binding.viewModel);
        panel->setFixedWidth(width);
        panel->loadViewIfNeeded();
        panel->setFixedHeight(int(panel->preferredContentSize().height()));
        window.setFixedSize(width, panel->height());
        window.show();
        QCoreApplication::processEvents();
    }
    std::shared_ptr<QXIPParameter> parameter(const QString& identifier) const
    {
        return effect->parameterWithIdentifier(identifier);
    }
    std::shared_ptr<QXIPLayer> filter;
    std::shared_ptr<QXIPEffect> effect;
    effectpanelstest::EffectBinding binding;
    QWidget window;
    Panel* panel = nullptr;
};

} // namespace filepanelstest
