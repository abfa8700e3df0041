#pragma once

#include <QString>

// What a folder model asks the player before it changes the folder. Models live without widgets, so the
// pages hand them their message boxes through this; without one every question is answered No.
class ResourceQuestions
{
public:
    virtual ~ResourceQuestions() = default;

    // A modal Yes/No warning, No by default; true only for Yes.
    virtual bool confirm(const QString& title, const QString& text) = 0;
};
