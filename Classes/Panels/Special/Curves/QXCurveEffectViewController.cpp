/*
 * Edits an effect's tone curves, one per parameter, with a histogram laid over them. Parameters
 * hold a flat list of numbers; createCurveWithParameter turns it into a curve, and curveChanged
 * turns the edited curve back into numbers. The curves sit in m_curves in parameter order, and
 * m_sourceCurveIndex picks the one under edit. Outside changes, button clicks and a new effect end
 * in validateSourceCurve, which pushes that state to the curve view.
 */
#include "Classes/Panels/Special/Curves/QXCurveEffectViewController.h"

#include "Classes/Canvas/Histogram/QXHistogramView.h"
#include "Classes/Document/QXDocumentNotification.h"
#include "Classes/Panels/Special/Curves/QXCurveView.h"
#include "Classes/Service/Services/QXMainModelProtocol.h"
#include "Frameworks/QXServices/QXSLocalization.h"
#include "Frameworks/QXServices/UI/Controls/QXAbstractButton.h"
#include "Platform/QXRunLoop.h"
#include "QXCore/Helpers/QXWhileAlive.h"
#include "QXCore/ImageProcessing/Effects/QXIPEffect.h"
#include "QXCore/ImageProcessing/Effects/QXIPParameter.h"
#include "QXCore/ImageProcessing/QXImageProtocol.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// The straight diagonal, used when data holds too few knots or there is no curve.
const QList<QPointF> kIdentityKnots { { 0, 0 }, { 1, 1 } };
} // namespace

QXCurveEffectViewController::QXCurveEffectViewController(QWidget* parent)
    : QXEffectViewController(parent)
{ }

QXCurveEffectViewController::~QXCurveEffectViewController() = default;

QColor QXCurveEffectViewController::colorForCurveAtIndex(qint64 index)
{
    static const QColor colours[] = { Qt::white, QColor(240, 60, 60), QColor(60, 210, 80), QColor(70, 120, 255) };
    // Indices follow the buttons: white for RGB, then red, green and blue; any other index gives
    // an invalid QColor.
    return index >= 0 && index < 4 ? colours[index] : QColor();
}

// Reads the list as a power followed by x, y pairs: 0.5, 0, 0, 0.25, 0.4, 1, 1 gives power 0.5 and
// three knots. A missing parameter, another data type or an even count leaves power 0.5 and the
// diagonal.
QXToneCurve QXCurveEffectViewController::createCurveWithParameter(const std::shared_ptr<QXIPParameter>& parameter)
{
    double power = 0.5;
    QList<QPointF> points;
    const auto data = parameter ? parameter->optionalData() : nullptr;
    if (data && parameter->optionalDataType() == QXIPParameter::OptionalDataNumbers) {
        const QVariantList values = data->toList();
        if (!values.isEmpty() && values.size() % 2 == 1) {
            // Read as the engine gets them: single precision.
            power = double(values[0].toFloat());
            for (qsizetype i = 1; i + 1 < values.size(); i += 2)
                points << QPointF(double(values[i].toFloat()), double(values[i + 1].toFloat()));
        }
    }
    // A list with a single pair keeps its own power but gets the diagonal's knots.
    if (points.size() < 2)
        points = kIdentityKnots;
    return QXToneCurve::curveWithPoints(points, power);
}

// Returns nothing for the default curve, which curveChanged stores as empty data; anything else
// comes back unchanged. The comparison is exact, so 0.5, 0, 0, 1, 0.99 counts as an edit.
std::optional<QVariantList> QXCurveEffectViewController::checkOptionalDataForDefault(const QVariantList& data)
{
    static const QList<double> kDefault { 0.5, 0, 0, 1, 1 };
    if (data.size() == kDefault.size()) {
        bool same = true;
        for (qsizetype i = 0; same && i < data.size(); ++i)
            same = data[i].toDouble() == kDefault[i];
        if (same)
            return std::nullopt;
    }
    return data;
}

void QXCurveEffectViewController::viewDidLoad()
{
    auto* column = contentLayout();
    column->setContentsMargins(16, 8, 16, 8);
    auto* buttons = new QHBoxLayout;
    const QStringList titles { QStringLiteral("RGB"), QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue") };
    for (int i = 0; i < titles.size(); ++i) {
        auto* button = new QXAbstractButton(this);
        button->setText(QXSLocalization::localizedStringForKey(titles[i]));
        button->setFontColor(colorForCurveAtIndex(i));
        connect(button, &QAbstractButton::clicked, this, [this, button] { changeCurve(button); });
        buttons->addWidget(button);
        m_buttons << button;
    }
    column->addLayout(buttons);
    auto* stage = new QWidget(this);
    stage->setFixedSize(QXCurveView::kViewSize);
    m_histogramView = new QXHistogramView(stage);
    // Drawn over the curve for its look only: presses belong to the curve.
    m_histogramView->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QRectF bounds = QXCurveView::curveBounds();
    // Turns the bounds' bottom into a top offset in Qt's downward y: in a view 200 high, a bottom
    // of 190 puts the top at 10.
    m_histogramView->setGeometry(int(bounds.x()), QXCurveView::kViewSize.height() - int(bounds.bottom()),
        int(bounds.width()), int(bounds.height()));
    m_curveView = new QXCurveView(stage);
    m_curveView->setAction([this](QXCurveView* view) { curveChanged(view); });
    m_histogramView->raise();
    column->addWidget(stage, 0, Qt::AlignHCenter);
    column->addStretch();

    // A view model may have been set before the view was loaded, when validateSourceCurve had no
    // curve view to fill; this call catches up.
    validateSourceCurve();
    m_sourceCurveIndex = 0;
    m_buttons[0]->setPushed(true);
    m_histogramView->setCurveHistogram(true);
    m_histogramView->setType(qint8(m_sourceCurveIndex));
    auto* opacity = new QGraphicsOpacityEffect(m_histogramView);
    opacity->setOpacity(0.5);
    m_histogramView->setGraphicsEffect(opacity);
    QPointer<QXCurveEffectViewController> guard(this);
    // The histogram's first image is fetched on the next pass; later ones come through the
    // thumbnail observer.
    qxrunloop::performOnNextPass(whileAlive(guard, [](auto* self) { self->imageDidChange(); }));
    if (auto* document = dynamic_cast<QXMainModelProtocol*>(mainModel()))
        m_thumbnailObserver = QXNotificationObserver(QXDocumentNotification::kQXProcessedThumbnailDidChange,
            document->documentObject(),
            whileAlive(guard, [](auto* self, const QXNotification&) { self->imageDidChange(); }));
}

void QXCurveEffectViewController::imageDidChange()
{
    auto* document = dynamic_cast<QXMainModelProtocol*>(mainModel());
    const auto thumbnail = document ? document->processedThumbnail() : nullptr;
    // Without a thumbnail the previous image stays.
    if (m_histogramView && thumbnail)
        m_histogramView->setImage(thumbnail);
}

void QXCurveEffectViewController::setViewModel(const std::shared_ptr<QXEffectViewModel>& viewModel)
{
    // Observers of the old effect go first, so its parameters cannot write into curves that belong
    // to the new one.
    m_parameterObservers.clear();
    QXEffectViewController::setViewModel(viewModel);
    const auto effect = viewModel ? viewModel->effect() : nullptr;
    // The same effect keeps its curves, including the one under edit, and only has its observers
    // renewed.
    if (effect.get() == m_shownEffect && effect) {
        observeParameters();
        return;
    }
    m_shownEffect = effect.get();
    m_curves.clear();
    // A null parameter still adds a curve, so positions here match those in the effect's list.
    if (effect)
        for (const auto& parameter : effect->parameters())
            m_curves << createCurveWithParameter(parameter);
    observeParameters();
    validateSourceCurve();
}

void QXCurveEffectViewController::observeParameters()
{
    m_parameterObservers.clear();
    const auto model = viewModel();
    const auto effect = model ? model->effect() : nullptr;
    if (!effect)
        return;
    QPointer<QXCurveEffectViewController> guard(this);
    for (const auto& parameter : effect->parameters()) {
        if (!parameter)
            continue;
        // Weak, so the observer does not keep the parameter alive.
        std::weak_ptr<QXIPParameter> weak = parameter;
        m_parameterObservers.emplace_back(QXIPParameter::kQXEffectPramaDidChangeOptionalData, parameter.get(),
            [guard, weak](const QXNotification&) {
                if (const auto strong = weak.lock(); guard && strong)
                    guard->parameteroptionalDataDidChange(strong);
            });
    }
}

void QXCurveEffectViewController::parameteroptionalDataDidChange(const std::shared_ptr<QXIPParameter>& parameter)
{
    const auto model = viewModel();
    const auto effect = model ? model->effect() : nullptr;
    if (!effect)
        return;
    // The parameter's position is also its curve's; one not in the effect gives -1 and changes no
    // curve. The redraw follows for unselected curves too, as they are shown as additional curves.
    const qsizetype index = effect->parameters().indexOf(parameter);
    if (index >= 0 && index < m_curves.size())
        m_curves[index] = createCurveWithParameter(parameter);
    validateSourceCurve();
}

void QXCurveEffectViewController::changeCurve(QXAbstractButton* sender)
{
    // Releasing all first leaves at most the sender pushed; with a null sender
    // validateSelectedCurve falls back to index 0.
    for (QXAbstractButton* button : std::as_const(m_buttons))
        button->setPushed(false);
    if (sender)
        sender->setPushed(true);
    validateSelectedCurve();
}

void QXCurveEffectViewController::validateSelectedCurve()
{
    m_sourceCurveIndex = 0;
    for (int i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i]->pushed()) {
            m_sourceCurveIndex = i;
            break;
        }
    validateSourceCurve();
}

void QXCurveEffectViewController::validateSourceCurve()
{
    if (!m_curveView)
        return;
    // Curves and colours are gathered in one loop so they stay paired: with four curves and index
    // 1 selected, the others are 0, 2 and 3 in white, green and blue.
    QList<QXToneCurve> others;
    QList<QColor> colours;
    for (qsizetype i = 0; i < m_curves.size(); ++i)
        if (i != m_sourceCurveIndex) {
            others << m_curves[i];
            colours << colorForCurveAtIndex(i);
        }
    m_curveView->setAdditionalCurves(others);
    m_curveView->setAdditionalCurvesColors(colours);
    // No effect means no curves, so the diagonal stands in.
    if (m_sourceCurveIndex < m_curves.size())
        m_curveView->setToneCurve(m_curves[m_sourceCurveIndex]);
    else
        m_curveView->setToneCurve(QXToneCurve::curveWithPoints(kIdentityKnots, 0.5));
    m_curveView->setCurveColor(colorForCurveAtIndex(m_sourceCurveIndex));
    if (m_histogramView)
        m_histogramView->setType(qint8(m_sourceCurveIndex));
}

void QXCurveEffectViewController::curveChanged(QXCurveView* sender)
{
    const auto model = viewModel();
    const auto effect = model ? model->effect() : nullptr;
    if (!sender || !effect || m_sourceCurveIndex >= effect->parameters().size())
        return;
    QXToneCurve curve = sender->toneCurve();
    curve.setEdited(true);
    // Same layout as createCurveWithParameter reads: knots (0, 0), (0.5, 0.6), (1, 1) at power 0.5
    // give 0.5, 0, 0, 0.5, 0.6, 1, 1.
    QVariantList data { curve.power() };
    for (const QPointF& p : curve.controlPoints())
        data << p.x() << p.y();
    if (m_sourceCurveIndex < m_curves.size())
        m_curves[m_sourceCurveIndex] = curve;
    const auto parameter = effect->parameters()[m_sourceCurveIndex];
    const std::optional<QVariantList> stored = checkOptionalDataForDefault(data);
    // A press that moves nothing stores nothing: compare with what the parameter holds, as
    // the engine reads it (single precision), so no empty undo step is registered.
    const auto current = parameter->optionalData();
    const bool holdsNumbers = current && parameter->optionalDataType() == QXIPParameter::OptionalDataNumbers;
    // A default curve with nothing stored needs no write; if something is stored, the write below
    // clears it.
    if (!stored) {
        if (!current)
            return;
    } else if (holdsNumbers) {
        const QVariantList old = current->toList();
        // Lists of different length mean the number of knots changed, so their values need no
        // comparing.
        bool same = old.size() == stored->size();
        for (qsizetype i = 0; same && i < old.size(); ++i)
            same = old[i].toFloat() == (*stored)[i].toFloat();
        if (same)
            return;
    }
    if (stored)
        parameter->setOptionalData(QVariant(*stored), QXIPParameter::OptionalDataNumbers);
    else
        parameter->setOptionalData(QXIPParameter::OptionalData(), QXIPParameter::OptionalDataNumbers);
}
