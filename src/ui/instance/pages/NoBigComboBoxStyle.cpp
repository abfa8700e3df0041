#include "NoBigComboBoxStyle.h"

#include <QApplication>
#include <QDebug>
#include <QMutexLocker>
#include <QStyleFactory>

QHash<QStyle*, NoBigComboBoxStyle*> NoBigComboBoxStyle::s_singleton_instances_;
QMutex NoBigComboBoxStyle::s_singleton_instances_mutex_;

// A proxy owns its base style, and the given style is owned by the application or a widget: the proxy gets
// its own copy of the same style (or, without a factory name, the application's default).
NoBigComboBoxStyle::NoBigComboBoxStyle(QStyle* style) : QProxyStyle(QStyleFactory::create(style->name())) {}

NoBigComboBoxStyle* NoBigComboBoxStyle::getInstance(QStyle* style)
{
    QMutexLocker locker(&s_singleton_instances_mutex_);
    if (NoBigComboBoxStyle* known = s_singleton_instances_.value(style))
        return known;
    auto* proxy = new NoBigComboBoxStyle(style);
    proxy->setParent(qApp);
    s_singleton_instances_.insert(style, proxy);
    // A later style may get the address of a destroyed one; it gets a proxy of its own.
    QObject::connect(style, &QObject::destroyed, proxy, [style] {
        QMutexLocker lock(&s_singleton_instances_mutex_);
        s_singleton_instances_.remove(style);
    });
    qDebug() << "QProxyStyle NoBigComboBox created for" << style->objectName() << style;
    return proxy;
}

int NoBigComboBoxStyle::styleHint(StyleHint hint,
                                  const QStyleOption* option,
                                  const QWidget* widget,
                                  QStyleHintReturn* returnData) const
{
    if (hint == QStyle::SH_ComboBox_Popup)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
