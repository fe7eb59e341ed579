#pragma once

#include "QXTestHistoryProcessor.h"

#include "QXCore/Services/History/QXHistoryManager.h"

#include <QMap>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

// A history over the test processor. Every edit registers its step and then changes
// the document, so the state of level L has "Value" L.
class QXHistoryTestFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Lets the event loop turn, which opens registration again.
    void nextPass();
    // Registers `name` and makes the edit, then lets the event loop turn.
    void edit(const QString& name, const std::optional<QString>& info = std::nullopt);
    // Moves a level and lets the event loop turn (leaving the top records a step).
    void undo();
    void redo();
    int documentValue() const;

    QStringList stepNames() const;
    QStringList stateFiles() const; // "<uuid>.state" in the history folder, sorted
    bool stateExists(const QString& uuid) const;
    // Every file below `folder`: relative path -> content.
    static QMap<QString, QByteArray> snapshot(const QString& folder);
    // Names of the notifications the manager posted since the last call.
    QStringList takeNotifications();

    std::shared_ptr<QXTestHistoryProcessor> processor;
    std::unique_ptr<QXHistoryManager> history;
    int editCount = 0;

private:
    quint64 m_observer = 0;
    QStringList m_notifications;
};
