#pragma once

#include <QList>

struct ResourceKind;

namespace InstanceKinds {
// The built-in rows as the instance window shows them, each with the page class of its own where it has one; the
// same rows as ResourceKinds::builtIn() otherwise, and in the same order.
QList<const ResourceKind*> builtIn();
}  // namespace InstanceKinds
