#pragma once

#include "Classes/Service/Services/QXContentProtocol.h"

#include <QVariantMap>

class QWidget;
class QXImageView;

// The focus-blur area tool (the tools area makes it: locator row for this protocol).
class QXFocusBlurControllerProtocol : public QXContentProtocol {
public:
    virtual void configureWithImageView(QXImageView* imageView, QWidget* rootView, QWidget* toolbarContainer) = 0;
    // Configures its radial control from the toolbar's "kQXFocusBlurUserInfoRootKey" entry.
    virtual void configureWithDictionary(const QVariantMap& dictionary) = 0;
    virtual QWidget* focusBlurAdditionalToolbarView() = 0;
    virtual void updateRadialGradientViewFrame() = 0;
    // The image turned from one orientation to another: the ellipse moves with it, to stay on the
    // same image area, and reports the area it now covers.
    virtual void turnFocusArea(quint64 fromOrientation, quint64 toOrientation) = 0;
};
