#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <functional>
#include <memory>

#include "news/NewsEntry.h"

class SettingsObject;
class Ui_NewsDialog;
namespace Net {
class Context;
}  // namespace Net

// The news feed's articles: their titles on the left, the chosen one on the right.
class NewsDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewsDialog)
public:
    using LinkOpener = std::function<void(const QUrl&)>;

    // `entries` is not empty. `settings` keeps the geometry ("NewsGeometry"); `net` loads the articles' images;
    // `openLink` opens the web links the user follows.
    NewsDialog(const QList<NewsEntry::Ptr>& entries,
               SettingsObject* settings,
               const Net::Context* net,
               LinkOpener openLink,
               QWidget* parent = nullptr);
    ~NewsDialog() override;

    // Links of the feed open only when they are web addresses.
    static bool isOpenableLink(const QUrl& url);

public Q_SLOTS:
    void toggleArticleList();
    void selectedArticleChanged(const QString& new_title);

private:
    void openLink(const QUrl& url);

    std::unique_ptr<Ui_NewsDialog> m_ui;
    QHash<QString, NewsEntry::Ptr> m_entries;
    SettingsObject* m_settings;
    LinkOpener m_openLink;
    bool m_articleListHidden = false;
};
