#pragma once

#include <QObject>
#include <QSharedPointer>
#include <utility>

// Shared pointer to a Qt object whose last release deletes the object through the event loop, so an
// object may drop the last reference to itself from one of its own slots.
template <typename T>
class shared_qobject_ptr : public QSharedPointer<T>
{
public:
    constexpr shared_qobject_ptr() noexcept = default;
    constexpr shared_qobject_ptr(std::nullptr_t) noexcept {}
    explicit shared_qobject_ptr(T* object) : QSharedPointer<T>(object, &QObject::deleteLater) {}

    template <typename Derived>
    shared_qobject_ptr(const QSharedPointer<Derived>& other) noexcept : QSharedPointer<T>(other)
    {}
    template <typename Derived>
    shared_qobject_ptr(QSharedPointer<Derived>&& other) noexcept : QSharedPointer<T>(std::move(other))
    {}

    T* get() const noexcept { return QSharedPointer<T>::data(); }
    void reset() noexcept { QSharedPointer<T>::reset(); }
    void reset(T* object) { QSharedPointer<T>::reset(object, &QObject::deleteLater); }
    void reset(const shared_qobject_ptr& other) { QSharedPointer<T>::operator=(other); }
};

template <typename T, typename... Args>
shared_qobject_ptr<T> makeShared(Args&&... args)
{
    return shared_qobject_ptr<T>(new T(std::forward<Args>(args)...));
}
