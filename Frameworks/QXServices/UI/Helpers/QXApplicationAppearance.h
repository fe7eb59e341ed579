#pragma once

// The application's dark look for the platform's own widgets (menus, dialogs,
// scroll bars, fields): the Fusion style with a dark palette and the
// interface font. The application calls it once after making QApplication.
class QXApplicationAppearance {
public:
    static void apply();
};
