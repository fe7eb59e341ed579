/*
 * Shows one parameter group at a time below a segmented control that has a title per group. The
 * setters may run before the view exists: they store what they are given, and loadViewIfNeeded,
 * called at the latest when the view is first shown, builds the widgets, starts observing the
 * effect and calls configure. The segmented control holds the current choice, so
 * reloadControllersModel reads the index back from it, and the outline view takes its rows from
 * m_controllersModel. A change of tab therefore runs in a fixed order: segment, controllers,
 * reloadData.
 */
#include "Classes/Panels/Effects/Groups/QXEffectParametersTabGroupsViewController.h"

#include "Classes/Panels/Effects/Params/QXParamViewControllersFactory.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Common/KRCommon.h"
#include "Frameworks/QXServices/UI/Helpers/QXFonts.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffectParametersGroup.h"

#include <QVBoxLayout>

namespace {
// Matches the space loadViewIfNeeded lays out above the rows: 6 top margin + 22 control + 7
// spacing = 35. Change them together, or the preferred height no longer fits the layout.
constexpr double kSegmentsHeight = 35;

} // namespace

QXEffectParametersTabGroupsViewController::QXEffectParametersTabGroupsViewController(QWidget* parent)
    : QXBundleViewController(parent)
{ }

QXEffectParametersTabGroupsViewController::~QXEffectParametersTabGroupsViewController() = default;

void QXEffectParametersTabGroupsViewController::setGroups(const Groups& groups)
{
    // The lists compare by shared pointer, so the same group objects in the same order change
    // nothing. A group edited in place is not noticed here.
    if (groups == m_groups)
        return;
    m_groups = groups;
    configure();
}

void QXEffectParametersTabGroupsViewController::setEffect(const std::shared_ptr<QXIPEffect>& effect)
{
    m_effect = effect;
    // Before loading, the effect is just stored; loadViewIfNeeded starts the observation later.
    if (m_viewLoaded)
        observeEffect();
}

void QXEffectParametersTabGroupsViewController::observeEffect()
{
    // The old observation ends first, so a null effect leaves none running.
    m_tabObserver.reset();
    if (!m_effect)
        return;
    m_tabObserver = QXNotificationObserver(kQXChangeEffectTabGroup, m_effect.get(),
        [this](const QXNotification& notification) { changeTabGroupNotification(notification); });
}

void QXEffectParametersTabGroupsViewController::loadViewIfNeeded()
{
    if (m_viewLoaded)
        return;
    m_viewLoaded = true;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(7, 6, 7, 0);
    layout->setSpacing(7);
    m_segmentedControl = new QXSSegmentedControl(this);
    m_segmentedControl->setFixedHeight(22);
    m_outlineView = new QXZevOutlineView(this);
    layout->addWidget(m_segmentedControl);
    layout->addWidget(m_outlineView, 1);
    // The callbacks read m_controllersModel when they are called, not a copy of it, which is why
    // code that refills the list follows up with reloadData.
    m_outlineView->setDataSource([this] { return int(m_controllersModel.size()); },
        [this](int row) -> QWidget* { return m_controllersModel.value(row); },
        [this](int row) { return m_controllersModel.value(row)->rowHeight(); });
    observeEffect();
    configure();
}

void QXEffectParametersTabGroupsViewController::showEvent(QShowEvent* event)
{
    loadViewIfNeeded();
    QXBundleViewController::showEvent(event);
}

void QXEffectParametersTabGroupsViewController::configure()
{
    if (!m_segmentedControl)
        return;
    QStringList titles;
    // The segments show localized titles, while groupIndexByName compares the raw group names.
    for (const auto& group : std::as_const(m_groups))
        titles << QXSLocalization::localizedStringForKey(group->name(), QString());
    QXSSegmentedControl& segments = *m_segmentedControl;
    segments.setSegmentTitles(titles);
    segments.setSelectedTextColor(
        QColor::fromRgbF(0.9921568627450981f, 0.7215686274509804f, 0.2549019607843137f, 1));
    segments.setTextColor(QColor::fromRgbF(0.7333333333333333f, 0.7333333333333333f, 0.7333333333333333f, 1));
    segments.setTitleFont(QXFonts::fontNamed(QStringLiteral("SF UI Text Regular"), 11));
    segments.setCornerRadius(2);
    segments.setDrawRightLine(true);
    segments.setRightLineColor(QColor(0, 0, 0, 128));
    const QColor buttonColor = KRCommon::uiPropertiesColorForKey(kSegmentedButtonDefaultColorKey);
    if (buttonColor.isValid())
        segments.setButtonColor(buttonColor);
    segments.setHighlightedColor(QColor(0, 0, 0, 128));
    segments.setHighlightedLineColor(QColor(0, 0, 0, 128));
    segments.setAction([this](QXSSegmentedControl& sender) { onChangeSelectedSegment(sender); });
    // Has to come before reloadControllersModel, which takes the index from the control. It also
    // means that each configure returns to the default group, whichever tab was showing.
    segments.setSelectedSegment(int(selectedGroupIndex()));
    reloadControllersModel();
    m_outlineView->reloadData();
}

void QXEffectParametersTabGroupsViewController::clearControllers()
{
    // The list holds bare pointers, so the rows are handed over for disposal before the pointers
    // are dropped; clearing alone would leave the widgets behind.
    for (QXParamViewController* controller : std::as_const(m_controllersModel))
        QXZevOutlineView::discardRow(controller);
    m_controllersModel.clear();
}

void QXEffectParametersTabGroupsViewController::reloadControllersModel()
{
    clearControllers();
    if (!m_segmentedControl)
        return;
    const int selected = m_segmentedControl->selectedSegment();
    // The old rows are already gone here, so an index outside the groups leaves an empty list.
    // With no groups even index 0 stops here, since 0 >= 0.
    if (selected < 0 || selected >= m_groups.size())
        return;
    m_controllersModel = QXParamViewControllersFactory::controllersForParameters(
        m_groups[selected]->parameters(), m_outlineView);
}

void QXEffectParametersTabGroupsViewController::onChangeSelectedSegment(QXSSegmentedControl&)
{
    reloadControllersModel();
    m_outlineView->reloadData();
}

void QXEffectParametersTabGroupsViewController::changeTabGroupNotification(const QXNotification& notification)
{
    if (!m_segmentedControl)
        return;
    // A name that matches no group selects the first tab, because groupIndexByName falls back to
    // 0.
    m_segmentedControl->setSelectedSegment(
        int(groupIndexByName(notification.userInfo.value(kTabNameKey).toString())));
    reloadControllersModel();
    m_outlineView->reloadData();
}

qint64 QXEffectParametersTabGroupsViewController::groupIndexByName(const QString& name) const
{
    for (qsizetype i = 0; i < m_groups.size(); ++i)
        if (m_groups[i]->name() == name)
            return i;
    return 0;
}

qint64 QXEffectParametersTabGroupsViewController::selectedGroupIndex() const
{
    for (qsizetype i = 0; i < m_groups.size(); ++i)
        if (m_groups[i]->selectedByDefault())
            return i;
    return 0;
}

QSizeF QXEffectParametersTabGroupsViewController::preferredContentSize() const
{
    double height = kSegmentsHeight;
    // Once loaded, the existing rows are summed: two rows of 20 and 22 give 35 + 20 + 22 = 77.
    if (m_viewLoaded) {
        for (const QXParamViewController* controller : m_controllersModel)
            height += controller->rowHeight();
        return { 0, height };
    }
    // Not shown yet: the group that will show first.
    const qint64 index = selectedGroupIndex();
    // selectedGroupIndex returns 0 for an empty list too, so this test keeps m_groups[0] from
    // being read when there are no groups.
    if (index < m_groups.size())
        for (const auto& parameter : m_groups[index]->parameters()) {
            // A parentless controller made just to ask for its height; the unique_ptr deletes it
            // at the end of the pass.
            std::unique_ptr<QXParamViewController> measured(
                QXParamViewControllersFactory::controllerForParameter(parameter));
            height += measured->rowHeight();
        }
    return { 0, height };
}
