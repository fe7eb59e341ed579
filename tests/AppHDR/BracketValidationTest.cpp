/*
 * Covers two steps around a merge: checking that the chosen files belong together, and the tone
 * mapping check box. The validation test catches alerts in a list through a replaceable presenter
 * and compares them with the exact texts expected for each set of files. The check box test sets
 * the choice in code and by a click, and counts the notifications its delegate receives.
 */
#include "Classes/HDR/ToneMapping/QXToneMappingBracketViewController.h"
#include "Classes/HDR/Validation/QXVtrValidateURLs.h"
#include "Frameworks/QXServices/QXServiceUtils.h"
#include "tests/ravx/fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

class BracketValidation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The presenter is static, so this one serves every validation until it is replaced.
        // Message and informative text are kept as one pair per alert.
        QXVtrValidateURLs::setAlertPresenterForTesting([this](const QString& message, const QString& informative) {
            alerts.append({ message, informative });
        });
    }
    // The presenter captures the fixture, so it has to go before the fixture does; a later alert
    // would otherwise call into a destroyed object.
    void TearDown() override { QXVtrValidateURLs::setAlertPresenterForTesting({}); }

    QUrl jpeg(const QString& name, int w, int h, int orientation = 0)
    {
        const QString path = dir.filePath(name);
        fixtures::Exif exif;
        exif.orientation = orientation;
        EXPECT_TRUE(fixtures::writeJpeg(path.toStdString(), w, h, fixtures::gradient(w, h), exif));
        return QUrl::fromLocalFile(path);
    }
    QUrl tiff(const QString& name, int w, int h, int depth)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(fixtures::writeTiff(path.toStdString(), w, h, fixtures::gradient(w, h), depth));
        return QUrl::fromLocalFile(path);
    }

    QTemporaryDir dir;
    QList<QStringList> alerts;
};

} // namespace

TEST_F(BracketValidation, TheChainStopsAtTheFirstFailureWithItsOwnAlert)
{
    // It has the same extension as its partner, so only its contents can make it fail.
    const QUrl broken = QUrl::fromLocalFile(dir.filePath(QStringLiteral("broken.jpg")));
    {
        // The inner scope closes the file, which writes the text out before the validation reads
        // it.
        QFile file(broken.toLocalFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not an image at all");
    }
    const QString name = QXServiceUtils::applicationName();
    struct Case {
        QList<QUrl> urls;
        QStringList alert; // empty: passes
    };
    // The files for all rows are written while this table is built. Past the unreadable file, the
    // images of a failing row are alike except for the property under test, so the alert tells
    // which check stopped the chain. Image numbers in the alert count from 1: g.jpg, at index 2,
    // is image #3.
    const Case cases[] = {
        { {}, {} },
        { { jpeg("one.jpg", 40, 30) }, {} },
        { { jpeg("a.jpg", 40, 30), jpeg("b.jpg", 40, 30) }, {} },
        { { jpeg("c.jpg", 40, 30), broken },
            { "The file \"broken.jpg\" could not be opened.",
                QString::fromUtf8("It may be damaged or use a file format that %1 doesn\u2019t recognize.").arg(name) } },
        { { jpeg("d.jpg", 40, 30), tiff("d.tif", 40, 30, 8) }, { "Error", "All images should have the same file extension." } },
        { { jpeg("e.jpg", 20, 30), jpeg("f.jpg", 20, 30), jpeg("g.jpg", 30, 20) },
            { "First image is 20x30 but image #3 is 30x20.", "Images do not have the same width and height." } },
        // Sizes are compared as stored, so a turned copy fails at the orientation check.
        { { jpeg("h.jpg", 40, 30, 1), jpeg("i.jpg", 40, 30, 6) }, { "Error", "Images do not have the same orientation" } },
        { { tiff("j.tif", 40, 30, 8), tiff("k.tif", 40, 30, 16) },
            { "Error", "Images do not have the same number of bits per channel." } },
    };
    for (const Case& c : cases) {
        // The list is shared by all rows, so a leftover alert would be charged to the next one.
        alerts.clear();
        // value(0) gives an empty string for a row without an alert, where indexing would be out
        // of range.
        EXPECT_EQ(QXVtrValidateURLs::validateURLs(c.urls), c.alert.isEmpty()) << c.alert.value(0).toStdString();
        if (c.alert.isEmpty())
            EXPECT_TRUE(alerts.isEmpty());
        else
            EXPECT_EQ(alerts, QList<QStringList> { c.alert });
    }
}

namespace {
struct Listener : QXToneMappingBracketModeProtocol {
    int changes = 0;
    void controllerDidChange(QXToneMappingBracketViewController*) override { ++changes; }
};
} // namespace

TEST(ToneMappingChoice, NotifiesOncePerChangeAndShowsAnEarlierChoiceOnLoad)
{
    QXToneMappingBracketViewController controller;
    // Without a delegate a change is no error.
    controller.setToneMappingOn(true);
    // The view loads after the choice was made: the check box has to take over a value set before
    // it was ready.
    controller.viewDidLoad();
    EXPECT_TRUE(controller.toneMappingCheckBox()->pushed());

    Listener listener;
    controller.setDelegate(&listener);
    controller.setToneMappingOn(false);
    // Setting the value it already has is no change, so the count stays at 1.
    controller.setToneMappingOn(false);
    EXPECT_EQ(listener.changes, 1);
    EXPECT_FALSE(controller.toneMappingCheckBox()->pushed());

    // The check box's click is the photographer's choice.
    controller.toneMappingCheckBox()->click();
    // The click turns the choice from false to true and reaches the listener as a change made in
    // code does, taking the count from 1 to 2.
    EXPECT_TRUE(controller.toneMappingOn());
    EXPECT_EQ(listener.changes, 2);
}
