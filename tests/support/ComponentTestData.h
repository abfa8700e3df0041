/*
 * Builds the JSON that component tests feed in, and flattens a component's problems to their
 * descriptions for easy comparison.
 */
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "versionmodel/Component.h"

// Requirement objects and pack files as the metadata server and the component list write them.
inline QJsonObject requirement(const QString& uid, const QString& equals = {}, const QString& suggests = {})
{
    QJsonObject object{{"uid", uid}};
    // An empty text leaves the member out instead of writing an empty string, so
    // `requirement(uid)` alone yields an object with just `uid`.
    if (!equals.isEmpty())
        object.insert("equals", equals);
    if (!suggests.isEmpty())
        object.insert("suggests", suggests);
    return object;
}

inline QByteArray packOf(const QJsonArray& components)
{
    return QJsonDocument(QJsonObject{{"formatVersion", 1}, {"components", components}}).toJson();
}

inline QStringList problemTexts(const Component& component)
{
    QStringList texts;
    for (const PatchProblem& problem : component.getProblems())
        texts.append(problem.description);
    return texts;
}
