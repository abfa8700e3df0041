#pragma once

#include <QValidator>

// Accepts an absolute address; anything else may be a local path, which it leaves to its page: validating
// runs at every key, and a path on a slow mount must not hold the window.
class UrlValidator final : public QValidator
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UrlValidator)
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override;
};
