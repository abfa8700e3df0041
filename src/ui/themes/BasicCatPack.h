#pragma once

#include <QDate>

#include "CatPack.h"

// A pack built into the program, with seasonal variants around Christmas, Halloween and the launcher's birthday.
class BasicCatPack : public CatPack
{
public:
    explicit BasicCatPack(const QString& id) : m_id(id), m_name(id) {}
    BasicCatPack(const QString& id, const QString& name) : m_id(id), m_name(name) {}

    QString id() const override { return m_id; }
    QString name() const override { return m_name; }
    QString path() const override { return path(QDate::currentDate()); }
    // The picture for the given day.
    virtual QString path(const QDate& date) const;

protected:
    QString m_id;
    QString m_name;
};
