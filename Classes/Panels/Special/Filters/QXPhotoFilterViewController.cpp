/*
 * Builds a column of three parameter containers and a toggle button, and keeps them in step with
 * the effect's parameters. viewDidLoad() creates the controls and configureEffectItems() attaches
 * to the parameters; both end in configureView(). A click writes the parameter, and a change
 * notification from the parameter sets the button again.
 */
#include "Classes/Panels/Special/Filters/QXPhotoFilterViewController.h"

#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Frameworks/QXServices/UI/Controls/QXContainer.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"

#include <QVBoxLayout>

QXPhotoFilterViewController::QXPhotoFilterViewController(QWidget* parent)
    : QXCustomEffectViewController(parent)
{ }

void QXPhotoFilterViewController::viewDidLoad()
{
    auto* column = contentLayout();
    column->setContentsMargins(16, 2, 16, 4);
    const auto container = [this, column] {
        auto* c = new QXContainer(this);
        c->setFixedHeight(38);
        column->addWidget(c);
        return c;
    };
    m_amountContainer = container();
    m_hueContainer = container();
    m_saturationContainer = container();
    m_preserveLuminocityButton = new QXAbstractButton(this);
    m_preserveLuminocityButton->setText(QXSLocalization::localizedStringForKey(QStringLiteral("Preserve Luminosity")));
    m_preserveLuminocityButton->setFixedHeight(22);
    column->addWidget(m_preserveLuminocityButton, 0, Qt::AlignLeft);
    connect(m_preserveLuminocityButton, &QAbstractButton::clicked, this, [this] {
        // The flip must come first, because the action reads the button's new state to choose the
        // value.
        m_preserveLuminocityButton->setPushed(!m_preserveLuminocityButton->pushed());
        preserveLuminocityAction();
    });
    configureView();
}

void QXPhotoFilterViewController::configureEffectItems()
{
    // Dropped before anything else, so that no observer of an earlier parameter remains if the new
    // set has no such parameter.
    m_luminosityObserver.reset();
    QXCustomEffectViewController::configureEffectItems();
    if (const auto parameter = paramDict().value(kPreserveLuminosity)) {
        QPointer<QXPhotoFilterViewController> guard(this);
        m_luminosityObserver = QXNotificationObserver(QXIPParameter::kQXEffectParamDidChangeNotification,
            parameter.get(),
            whileAlive(guard, [](auto* self, const QXNotification&) { self->configureLuminocityButton(); }));
    }
    configureView();
}

void QXPhotoFilterViewController::configureView()
{
    // configureEffectItems() can get here before the view is loaded, when there are no containers
    // to fill.
    if (!isViewLoaded())
        return;
    configureContainer(m_amountContainer, QStringLiteral("Amount"));
    configureContainer(m_hueContainer, QStringLiteral("Hue"));
    configureContainer(m_saturationContainer, QStringLiteral("Saturation"));
    configureLuminocityButton();
}

void QXPhotoFilterViewController::configureLuminocityButton()
{
    const auto parameter = paramDict().value(kPreserveLuminosity);
    // The observer is set up whether or not the view is loaded, hence the check on the button.
    // With no parameter the button shows as off.
    if (m_preserveLuminocityButton)
        m_preserveLuminocityButton->setPushed(parameter && parameter->value() > 0);
}

void QXPhotoFilterViewController::preserveLuminocityAction()
{
    // On is stored as 10, while reading treats anything above 0 as on.
    if (const auto parameter = paramDict().value(kPreserveLuminosity))
        parameter->setValue(m_preserveLuminocityButton->pushed() ? 10 : 0);
}
