#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// A set of relative paths held as a tree of path components. Answers whether a path is stored, which
// stored path covers it (the path or an ancestor) and whether anything is stored below it.
template <char Tseparator>
class SeparatorPrefixTree final
{
public:
    enum class Removal { NotFound = 0, RemoveNode = 1, KeepNode = 2 };

    SeparatorPrefixTree() = default;
    explicit SeparatorPrefixTree(const QStringList& paths) { insert(paths); }

    bool contained() const { return m_contained; }
    bool hasChildren() const { return !m_children.isEmpty(); }
    void clear() { m_children.clear(); }

    // Storing a path drops every stored path below it; storing below a stored path keeps both.
    SeparatorPrefixTree& insert(const QString& path)
    {
        const auto [first, rest, last] = split(path);
        SeparatorPrefixTree& child = m_children[first];
        if (!last)
            return child.insert(rest);
        child = SeparatorPrefixTree();
        child.m_contained = true;
        return child;
    }

    void insert(const QStringList& paths)
    {
        for (const auto& path : paths)
            insert(path);
    }

    // The node of exactly this path, stored or on the way to a stored path; null when there is none.
    const SeparatorPrefixTree* find(const QString& path) const
    {
        const auto [first, rest, last] = split(path);
        const auto it = m_children.constFind(first);
        if (it == m_children.constEnd())
            return nullptr;
        return last ? &it.value() : it->find(rest);
    }

    bool exists(const QString& path) const { return find(path) != nullptr; }

    bool covers(const QString& path) const
    {
        if (m_contained)
            return true;
        const auto [first, rest, last] = split(path);
        const auto it = m_children.constFind(first);
        if (it == m_children.constEnd())
            return false;
        return last ? it->m_contained : it->covers(rest);
    }

    // The highest stored path that covers this one; a null text when none does.
    QString cover(const QString& path) const
    {
        if (m_contained)
            return QStringLiteral("");
        const auto [first, rest, last] = split(path);
        const auto it = m_children.constFind(first);
        if (it == m_children.constEnd())
            return {};
        if (last)
            return it->m_contained ? first : QString();
        const QString below = it->cover(rest);
        if (below.isNull())
            return {};
        return below.isEmpty() ? first : first + QChar(Tseparator) + below;
    }

    // True when something was removed: the path itself or, for a path that is only on the way to stored
    // paths, everything stored below it.
    bool remove(const QString& path) { return removeInternal(path) != Removal::NotFound; }

    Removal removeInternal(const QString& path)
    {
        if (path.isEmpty()) {
            if (m_contained) {
                m_contained = false;
                return m_children.isEmpty() ? Removal::RemoveNode : Removal::KeepNode;
            }
            m_children.clear();
            return Removal::RemoveNode;
        }
        const auto [first, rest, last] = split(path);
        const auto it = m_children.find(first);
        if (it == m_children.end())
            return Removal::NotFound;
        const Removal outcome = it->removeInternal(last ? QString() : rest);
        if (outcome != Removal::RemoveNode)
            return outcome;
        m_children.erase(it);
        return !m_contained && m_children.isEmpty() ? Removal::RemoveNode : Removal::KeepNode;
    }

    // Descendants come before their node, siblings in ascending order of their components.
    QStringList toStringList() const
    {
        QStringList out;
        for (auto it = m_children.constBegin(); it != m_children.constEnd(); ++it) {
            for (const auto& below : it->toStringList())
                out.append(it.key() + QChar(Tseparator) + below);
            if (it->m_contained)
                out.append(it.key());
        }
        return out;
    }

private:
    struct Split
    {
        QString first;
        QString rest;
        bool last;
    };

    static Split split(const QString& path)
    {
        const qsizetype at = path.indexOf(QChar(Tseparator));
        if (at == -1)
            return {path, QString(), true};
        return {path.left(at), path.mid(at + 1), false};
    }

    QMap<QString, SeparatorPrefixTree> m_children;
    bool m_contained = false;
};
