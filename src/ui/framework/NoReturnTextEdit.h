#pragma once

#include <QTextEdit>

// The inline rename editor: Enter ends editing instead of adding a line, and Tab does nothing.
class NoReturnTextEdit final : public QTextEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoReturnTextEdit)
public:
    using QTextEdit::QTextEdit;
    ~NoReturnTextEdit() override = default;

    bool event(QEvent* event) override;

Q_SIGNALS:
    void editingDone();
};
