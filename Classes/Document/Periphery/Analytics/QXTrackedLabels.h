/*
 * Holds the label texts that the event makers and their callers attach to analytics events,
 * grouped by the kind of action. They are functions rather than constants, so a file may call them
 * while its own statics are being initialised, as QXTrackedActions.cpp does for "Apply" and
 * "Cancel". The texts are sent as they stand and are not translated; changing one splits the
 * counts between the old and the new label.
 */
#pragma once

#include <QString>

// The fixed label vocabularies of the analytics events.
struct QXTrackedAppLaunchMode {
    // The label that standaloneExecution fixes for the launch event.
    static QString asStandalone() { return QStringLiteral("as Standalone"); }
    static QString asPluginPhotoshop() { return QStringLiteral("as Plugin - Photoshop"); }
    // Does not share the "as Plugin - " beginning of its neighbours, so a test for that prefix
    // would miss it.
    static QString asPluginPhotoshopElements() { return QStringLiteral("PSElementsPlugin"); }
    static QString asPluginPhotos() { return QStringLiteral("as Plugin - Photos"); }
    static QString asPluginLightroom() { return QStringLiteral("as Plugin - Lightroom"); }
    static QString asPluginAperture() { return QStringLiteral("as Plugin - Aperture"); }
};

struct QXTrackedToolName {
    // The function name lacks a letter, but the text sent is the full "Gradient Mask".
    static QString gradienMask() { return QStringLiteral("Gradient Mask"); }
    static QString radialMask() { return QStringLiteral("Radial Mask"); }
    static QString maskingBrush() { return QStringLiteral("Masking Brush"); }
    // Spaced differently from the event key, which has "Create LuminosityMask"; the two texts
    // cannot stand in for each other.
    static QString luminosityMaskCreation() { return QStringLiteral("Create Luminosity Mask"); }
    static QString transform() { return QStringLiteral("Transform"); }
    static QString lensCorrection() { return QStringLiteral("Lens Correction"); }
};

// Labels for the export and share event. exportToImage uses the first by itself; the others can be
// handed to exportTo.
struct QXTrackedExportName {
    static QString exportedToImage() { return QStringLiteral("Exported To Image"); }
    static QString shareToMail() { return QStringLiteral("Share to Mail"); }
    static QString shareToMessages() { return QStringLiteral("Share to Messages"); }
    static QString shareToTwitter() { return QStringLiteral("Share to Twitter"); }
    static QString shareToFacebook() { return QStringLiteral("Share to Facebook"); }
    static QString shareToFlickr() { return QStringLiteral("Share to Flickr"); }
    static QString shareToSmugMug() { return QStringLiteral("Share to SmugMug"); }
    static QString shareTo500px() { return QStringLiteral("Share to 500px"); }
};

// Outcome labels shared by several events, so a label has meaning only together with the event's
// key.
struct QXTrackedEventLabel {
    static QString nonRAW() { return QStringLiteral("non-RAW"); }
    static QString raw() { return QStringLiteral("RAW"); }
    static QString processed() { return QStringLiteral("Processed"); }
    static QString canceled() { return QStringLiteral("Canceled"); }
    static QString openSampleImage() { return QStringLiteral("Open Sample Image"); }
    static QString apply() { return QStringLiteral("Apply"); }
    static QString cancel() { return QStringLiteral("Cancel"); }
    // Turns the ordinary filter reset event into the one for resetting everything.
    static QString resetAll() { return QStringLiteral("Reset All"); }
};

struct QXTrackedLayerName {
    static QString adjustmentLayer() { return QStringLiteral("New Adjustment Layer"); }
    static QString imageLayer() { return QStringLiteral("New Image Layer"); }
    static QString originalImageLayer() { return QStringLiteral("New Original Image Layer"); }
    // The name and the text differ here: the text sent says "Bracket".
    static QString hdrBrackerLayer() { return QStringLiteral("New HDR Bracket Layer"); }
};

// The display names of the maker's applications whose plug-ins the Plug-ins menu offers.
struct QXTrackedPluginName {
    static QString lumora() { return QStringLiteral("Lumora"); }
    static QString vantiq() { return QStringLiteral("Vantiq"); }
    static QString haldenHDR() { return QStringLiteral("Halden HDR"); }
    static QString briskoFocus() { return QStringLiteral("Brisko Focus"); }
    static QString corvelNoise() { return QStringLiteral("Corvel Noise"); }
    static QString tessaro() { return QStringLiteral("Tessaro"); }
    static QString ombrineSky() { return QStringLiteral("Ombrine Sky"); }
};
