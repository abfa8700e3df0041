#pragma once

#include <QList>
#include <QString>

// Ordered by how bad it is: the highest severity of a list is its maximum.
enum class ProblemSeverity { None = 0, Warning = 1, Error = 2 };

struct PatchProblem
{
    ProblemSeverity severity = ProblemSeverity::None;
    QString description;
};

// Anything in the version model that can be wrong in a way the user should see.
class ProblemProvider
{
public:
    virtual ~ProblemProvider() = default;
    virtual QList<PatchProblem> getProblems() const = 0;
    virtual ProblemSeverity getProblemSeverity() const = 0;
};

// Collects problems as a reader finds them; the severity is the worst one added.
class ProblemContainer : public ProblemProvider
{
public:
    QList<PatchProblem> getProblems() const override { return m_problems; }
    ProblemSeverity getProblemSeverity() const override { return m_problemSeverity; }
    virtual void addProblem(ProblemSeverity severity, const QString& description);

private:
    QList<PatchProblem> m_problems;
    ProblemSeverity m_problemSeverity = ProblemSeverity::None;
};
