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

    enum class Choice { Yes, No, Cancel };
    // A modal Yes/No/Cancel warning with the two texts on its No and Yes buttons, No by default; closing it is
    // Cancel.
    virtual Choice choose(const QString& title, const QString& text, const QString& noText, const QString& yesText) = 0;
};
