/*
 * Passes the image objects of its document to a VariableSizedImageObject, which downloads and
 * draws them, and answers the document's own resource requests with a refusal.
 */
#include "ProjectDescriptionPage.h"

#include <QAbstractTextDocumentLayout>

#include "ui/widgets/OutsideTextBrowser.h"
#include "ui/widgets/VariableSizedImageObject.h"

ProjectDescriptionPage::ProjectDescriptionPage(QWidget* parent)
    : QTextBrowser(parent), m_imageObject(new VariableSizedImageObject(this))
{
    // Takes the place of Qt's built-in image handler. The registration belongs to this document's
    // layout, so another document or layout would need it again.
    document()->documentLayout()->registerHandler(QTextFormat::ImageObject, m_imageObject);
}

ProjectDescriptionPage::~ProjectDescriptionPage() = default;

void ProjectDescriptionPage::setMetaEntry(const QString& base)
{
    m_imageObject->setMetaEntry(base);
}

void ProjectDescriptionPage::setNetContext(const Net::Context* net)
{
    m_imageObject->setNetContext(net);
}

QVariant ProjectDescriptionPage::loadResource(int type, const QUrl&)
{
    // Descriptions come from outside: style sheets and images they name on disk or in resources stay unread.
    return OutsideTextBrowser::refusedResource(type);
}

void ProjectDescriptionPage::flush()
{
    m_imageObject->flush();
}
