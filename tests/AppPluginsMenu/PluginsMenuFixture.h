// What the Plug-ins menu's tests share: empty plug-in lists, a confirmation that
// counts its questions, and sample bundles in a folder of the test's own.
#pragma once

#include "PluginBundleFixture.h"

#include "Classes/PluginHost/Menu/QXPluginsMenu.h"
#include "Classes/PluginHost/QXPSPluginsHelper.h"
#include "Platform/QXUserDefaults.h"

#include <QMenu>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

// The rows of a plain menu, "-" for a separator.
inline QStringList titles(const QMenu& menu)
{
    QStringList out;
    for (QAction* item : menu.actions())
        out << (item->isSeparator() ? QStringLiteral("-") : item->text());
    return out;
}

class PluginsMenuFixture : public ::testing::Test {
protected:
    using H = QXPSPluginsHelper;

    void SetUp() override
    {
        clearLists();
        QXPluginsMenu::setConfirmationHandler([this](const QString&) {
            ++confirmations;
            return agree;
        });
    }
    void TearDown() override
    {
        QXPluginsMenu::setConfirmationHandler({});
        QXPluginsMenu::setOpenPanelHandler({});
        clearLists();
    }
    static void clearLists()
    {
        for (const QString& key : {H::RecentPluginsInfoKey, H::OtherPluginsInfoKey, QXPluginsMenu::ConfirmedPluginsKey})
            QXUserDefaults::standard().remove(key);
        H::resetLists();
    }
    static QVariantMap entry(const QString& path, const QString& name)
    {
        return {{H::PluginPathKey, path}, {H::PluginNameKey, name}};
    }
    QString sampleBundle(const QString& name) { return pluginfixture::sampleBundle(dir.path(), name); }

    QTemporaryDir dir;
    int confirmations = 0;
    bool agree = true;
};
