#pragma once

// The answer of the rules for one mark in one mode. A hidden mark is never enabled.
struct QXUIBehavior {
    bool hidden = false;
    bool enable = true;
    bool changeMode = false;

    static QXUIBehavior defaultBehavior() { return {}; }
};
