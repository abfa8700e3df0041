#include "GradleSpecifier.h"

#include <QRegularExpression>

namespace {
const QRegularExpression& coordinatePattern()
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern("([^:@]+):([^:@]+):([^:@]+)(?::([^:@]+))?(?:@([^:@]+))?"));
    return pattern;
}
}  // namespace

bool isPlainPathName(const QString& name)
{
    return !name.isEmpty() && name != "." && !name.contains("..") && !name.contains('/') && !name.contains('\\');
}

GradleSpecifier::GradleSpecifier(const QString& value)
{
    const QRegularExpressionMatch match = coordinatePattern().match(value);
    m_valid = match.hasMatch();
    if (!m_valid) {
        m_invalidValue = value;
        return;
    }
    m_groupId = match.captured(1);
    m_artifactId = match.captured(2);
    m_version = match.captured(3);
    m_classifier = match.captured(4);
    if (match.hasCaptured(5))
        m_extension = match.captured(5);
}

QString GradleSpecifier::getFileName() const
{
    if (!m_valid)
        return {};
    QString fileName = m_artifactId + '-' + m_version;
    if (!m_classifier.isEmpty())
        fileName += '-' + m_classifier;
    return fileName + '.' + m_extension.value_or("jar");
}

QString GradleSpecifier::toPath(const QString& filenameOverride) const
{
    if (!m_valid)
        return {};
    const QString fileName = filenameOverride.isEmpty() ? getFileName() : filenameOverride;
    return QString(m_groupId).replace('.', '/') + '/' + m_artifactId + '/' + m_version + '/' + fileName;
}

QString GradleSpecifier::serialize() const
{
    if (!m_valid)
        return m_invalidValue;
    QString text = m_groupId + ':' + m_artifactId + ':' + m_version;
    if (!m_classifier.isEmpty())
        text += ':' + m_classifier;
    if (m_extension)
        text += '@' + *m_extension;
    return text;
}

QString GradleSpecifier::artifactPrefix() const
{
    return m_groupId + ':' + m_artifactId;
}

bool GradleSpecifier::matchName(const GradleSpecifier& other) const
{
    return m_artifactId == other.m_artifactId && m_groupId == other.m_groupId && m_classifier == other.m_classifier;
}

bool GradleSpecifier::hasPlainPathParts() const
{
    if (!m_valid)
        return false;
    for (const QString& segment : m_groupId.split('.')) {
        if (!isPlainPathName(segment))
            return false;
    }
    if (!isPlainPathName(m_artifactId) || !isPlainPathName(m_version))
        return false;
    if (!m_classifier.isEmpty() && !isPlainPathName(m_classifier))
        return false;
    return !m_extension || isPlainPathName(*m_extension);
}
