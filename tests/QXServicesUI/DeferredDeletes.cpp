// Popovers, panels and sheets delete themselves with deleteLater(); tests run
// without an event loop, so each test ends by carrying those deletions out
// (otherwise they would count as leaks).

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

namespace {

class DeferredDeletes : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

const bool installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new DeferredDeletes);
    return true;
}();

} // namespace
