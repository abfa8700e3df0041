#pragma once

#include <QProxyStyle>

// Makes item activation, slider clicks and paging behave the same under every base style.
class HintOverrideProxyStyle final : public QProxyStyle
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HintOverrideProxyStyle)
public:
    explicit HintOverrideProxyStyle(QStyle* style);

    int styleHint(StyleHint hint,
                  const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};
