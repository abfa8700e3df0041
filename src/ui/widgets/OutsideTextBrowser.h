#pragma once

#include <QTextBrowser>

// A text browser for rich text from outside (changelogs, pack descriptions, release notes): the style sheets and
// images it names are never loaded, where Qt would read any local path whole on the window's thread.
class OutsideTextBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    using QTextBrowser::QTextBrowser;

    // What a view of outside text answers for a resource of `type` it does not fetch itself: not a null value
    // or an image that does not decode, either of which would let the document read the path on its own.
    static QVariant refusedResource(int type);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};
