#pragma once

#include <QTextBrowser>

class VariableSizedImageObject;
namespace Net {
class Context;
}  // namespace Net

// The rich-text view of project descriptions and changelogs. Images named by web address arrive
// asynchronously through the download cache; the view never loads local files or resources.
class ProjectDescriptionPage final : public QTextBrowser
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProjectDescriptionPage)
public:
    explicit ProjectDescriptionPage(QWidget* parent = nullptr);
    ~ProjectDescriptionPage() override;

    // The download cache base the images are stored under.
    void setMetaEntry(const QString& base);
    // What images are downloaded with (not owned; it must outlive the page). Without it no image loads.
    void setNetContext(const Net::Context* net);

    QVariant loadResource(int type, const QUrl& name) override;
    // Wide enough to read a description beside the list without scrolling sideways.
    QSize sizeHint() const override { return {400, 400}; }

public Q_SLOTS:
    // Call right after setting a new description: downloads started for the earlier one are then dropped.
    void flush();

private:
    VariableSizedImageObject* m_imageObject;
};
