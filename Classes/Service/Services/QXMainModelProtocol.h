#pragma once

// The document of one opened image; the document class implements it.
class QXMainModelProtocol {
public:
    virtual ~QXMainModelProtocol() = default;
};
