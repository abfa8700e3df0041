#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <memory>

#include "ui/framework/BasePage.h"

class QLabel;
class QNetworkReply;
class QPushButton;
class QVBoxLayout;
class QuillmereSession;
class QuillmereWebProfile;
class SiteBrowser;
class SiteEngine;

// A page of the community site inside the launcher: the live map (private to members, opened with a one-time
// ticket) or the wiki. The web page is made once the web engine started after the page first loaded while
// ready, "Loading…" showing meanwhile; the view that shows it, the first time the page is opened.
class QuillmereSitePage final : public QWidget, public BasePage
{
    Q_OBJECT
public:
    enum Section { Map = 0, Wiki = 1 };

    // Neither the session nor the profile is owned; the profile must outlive the page.
    QuillmereSitePage(Section section, QuillmereSession* session, QuillmereWebProfile* profile, QWidget* parent);
    ~QuillmereSitePage() override;
    Q_DISABLE_COPY_MOVE(QuillmereSitePage)

    QString id() const override;
    QString displayName() const override;
    QIcon icon() const override;
    void openedImpl() override;
    void closedImpl() override;

    void setFrench(bool french);
    void reload();

    Section section() const { return m_section; }
    // The last address navigated to or reported loaded.
    QUrl currentAddress() const { return m_current; }
    bool hasBrowser() const { return m_page != nullptr; }
    bool hasView() const { return m_view != nullptr; }

    // The one-time map ticket of the site's reply: 64 lower-case hexadecimal digits, else empty.
    static QString ticketFromReply(const QByteArray& body);

public slots:
    void pageReady(const QUrl& address);
    void pageFailed();

private:
    // Asks the profile for its engine once; the answer makes the browser and loads the page again.
    void requestBrowser();
    bool createBrowser(SiteEngine* engine);
    void ensureView();
    void navigate(const QUrl& address);
    bool evaluate(const QString& script);
    void setStatus(const QString& status);
    void onTicketReply(QNetworkReply* reply);
    QString text(const char* french, const char* english) const;

    Section m_section;
    QuillmereSession* m_session;
    QuillmereWebProfile* m_profile;
    QVBoxLayout* m_layout;
    std::unique_ptr<SiteBrowser> m_page;
    QWidget* m_view = nullptr;
    QUrl m_current;
    QPushButton* m_connect;
    QPushButton* m_refresh;
    QPushButton* m_back;
    QLabel* m_status;
    QPointer<QNetworkReply> m_ticketReply;
    bool m_opened = false;
    bool m_loaded = false;
    bool m_awaitingEngine = false;
    bool m_french = true;
};
