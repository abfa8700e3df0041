#pragma once

#include <QString>

#include "filesystem/TreeWalker.h"

namespace FS {
// The options and call forms shared by the operations that mirror a tree through a TreeWalker. Operation
// provides `bool operator()(const QString& offset, bool dryRun)` and pulls these overloads in with a
// using-declaration.
template <class Operation>
class TreeOperation
{
public:
    Operation& setMatcher(PathMatcher matcher)
    {
        m_walker.setMatcher(std::move(matcher));
        return self();
    }
    Operation& setMatcherIsAllowList(bool allowList)
    {
        m_walker.setMatcherIsAllowList(allowList);
        return self();
    }

    bool operator()(bool dryRun = false) { return self()(QString(), dryRun); }
    // Keeps a literal offset from converting to the dry-run flag.
    bool operator()(const char* offset, bool dryRun = false) { return self()(QString::fromUtf8(offset), dryRun); }

protected:
    TreeOperation() = default;
    ~TreeOperation() = default;

    TreeWalker m_walker;

private:
    Operation& self() { return static_cast<Operation&>(*this); }
};
}  // namespace FS
