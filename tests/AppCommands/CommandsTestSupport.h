#pragma once

#include "Classes/Document/QXDocument.h"
#include "Platform/QXNotificationObserver.h"
#include "tests/ravx/fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <vector>

class QXAppStateService;
class QXRavxProcessor;
class QXUIReactionProtocol;
class QXUIValidatorProtocol;
class QXHistoryManagerProtocol;

namespace commandstest {

// One real document over a real processor that has read a small JPEG, with its own history,
// validator, reaction and command handlers from the locator. It starts in the hand mode.
class CommandsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<QXDocument> makeDocument();
    // Runs a transit to `mode` through the app state (nothing holds it here).
    void enterMode(quint64 mode);
    void enterMode(const std::shared_ptr<QXDocument>& document, quint64 mode);
    // Counts posts of `name` from `sender` (any sender for null).
    void watch(const QString& name, const void* sender);
    int posts(const QString& name) const;
    QVariantMap lastInfo(const QString& name) const;
    // Rules from a dictionary of the test (the shipped file again afterwards).
    void useRules(const QVariantMap& rules);

    QXAppStateService& state() const { return *document->appState(); }
    QXUIReactionProtocol& reaction() const { return *document->reaction(); }
    QXUIValidatorProtocol& validator() const { return *document->validator(); }
    QXHistoryManagerProtocol& history() const { return *document->historyManager(); }

    static constexpr int kWidth = 320, kHeight = 200;
    fixtures::TempFolder folder;
    QString imagePath;
    std::shared_ptr<QXDocument> document;
    std::shared_ptr<QXRavxProcessor> processor;
    std::vector<QXNotificationObserver> observers;
    std::vector<std::pair<QString, QVariantMap>> posted;
};

} // namespace commandstest
