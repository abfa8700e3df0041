#pragma once

#include <QHash>
#include <QMutex>
#include <QProxyStyle>

// Makes a combo box open its list as a drop-down below the box instead of a pop-up menu laid over it. One
// proxy per base style serves the whole process.
class NoBigComboBoxStyle final : public QProxyStyle
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoBigComboBoxStyle)
public:
    static NoBigComboBoxStyle* getInstance(QStyle* style);

    int styleHint(StyleHint hint,
                  const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

private:
    explicit NoBigComboBoxStyle(QStyle* style);
    ~NoBigComboBoxStyle() override = default;

    static QHash<QStyle*, NoBigComboBoxStyle*> s_singleton_instances_;
    static QMutex s_singleton_instances_mutex_;
};
