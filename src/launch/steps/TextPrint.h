/*
 * Keeps its lines and their one shared level from construction until the step runs, then logs them
 * together and succeeds at once; an abort is accepted at any time.
 */
#pragma once

#include <QStringList>

#include "launch/LaunchStep.h"

// Writes fixed lines into the launch's log.
class TextPrint final : public LaunchStep
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextPrint)
public:
    TextPrint(LaunchTask* parent, const QStringList& lines, MessageLevel level);
    TextPrint(LaunchTask* parent, const QString& line, MessageLevel level);
    ~TextPrint() override = default;

    bool canAbort() const override { return true; }

public Q_SLOTS:
    bool abort() override;

protected:
    void executeTask() override;

private:
    QStringList m_lines;
    MessageLevel m_level;
};
