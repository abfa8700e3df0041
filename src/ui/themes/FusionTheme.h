#pragma once

#include "ITheme.h"

// A widget theme over Qt's Fusion style.
class FusionTheme : public ITheme
{
public:
    QString qtTheme() override { return "Fusion"; }
};
