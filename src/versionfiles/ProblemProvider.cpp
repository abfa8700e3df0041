/*
 * Keeps the problem list and its worst severity in step.
 */
#include "ProblemProvider.h"

void ProblemContainer::addProblem(ProblemSeverity severity, const QString& description)
{
    if (severity > m_problemSeverity)
        m_problemSeverity = severity;
    m_problems.append({severity, description});
}
