#pragma once

class QXMathUtils {
public:
    // True when the two values differ by less than `epsilon` (or are equal,
    // which also covers equal infinities). NaN equals nothing.
    static bool isFloat(double value, double equal, double epsilon);
};
