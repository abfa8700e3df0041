#pragma once

#include <QValidator>

// Accepts an absolute address, or the path of a file that exists; anything else is still being typed.
class UrlValidator final : public QValidator
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UrlValidator)
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override;
};
