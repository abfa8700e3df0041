#pragma once

#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "FakeCommunitySite.h"
#include "community/home/QuillmereHome.h"
#include "community/session/QuillmereSession.h"

using HomeView = QuillmereHome::View;
using HomeSignIn = QuillmereHome::MicrosoftSignIn;

// A home in English, with the community instance present and Microsoft accounts supported, and (on demand) a
// real session against the loopback site holding a token whose profile the site serves.
struct HomeRig
{
    FakeCommunitySite site;
    QNetworkAccessManager network;
    std::unique_ptr<QuillmereSession> session;
    std::unique_ptr<QuillmereHome> home;

    explicit HomeRig(HomeView view = HomeView::Standalone, QuillmereHome::Content content = QuillmereHome::Content::Now)
    {
        home = std::make_unique<QuillmereHome>(nullptr, view, QuillmereFeedContext{}, content);
        home->setTiming({0.01, [] { return QDateTime(QDate(2026, 3, 2), QTime(9, 5)); }});
        home->setState(true, true, false);
    }

    ~HomeRig() { home.reset(); }

    // Attaches a signed-in session; a null profile makes the site answer the profile request with 404.
    bool attachSession(const QJsonObject& profile)
    {
        if (!site.start())
            return false;
        if (profile.isEmpty())
            site.server().route("GET", site.apiPath("profile"), LoopbackHttpServer::Response::withStatus(404));
        else
            site.routeJson("GET", "profile", profile);
        session = std::make_unique<QuillmereSession>(QuillmereSessionContext{&network, site.origin(), {}}, nullptr);
        session->setFrench(false);
        session->restoreToken(FakeCommunitySite::token);
        if (!QTest::qWaitFor([this] { return !session->isBusy(); }, 10000) || !session->hasToken())
            return false;
        home->setDiscordSession(session.get());
        return true;
    }

    // Everything the join gate needs, with the pack state pushed and the Microsoft account named.
    void pushReadyGame(const QString& microsoftName = "Builder_Two")
    {
        home->setMicrosoftSignInState(HomeSignIn::Live, true, microsoftName, {});
        home->setPackState(true, false, "1.4", "Pack verified", -1, {});
    }

    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        return home->findChild<T*>(name);
    }
    QPushButton* button(const QString& name) const { return find<QPushButton>(name); }
    QString label(const QString& name) const
    {
        const QLabel* found = find<QLabel>(name);
        return found ? found->text() : QStringLiteral("<missing %1>").arg(name);
    }
    QString kind(const QString& name) const { return find(name)->property("kind").toString(); }
    // Shown on the page as it stands, whether or not the home itself is on screen.
    bool shown(const QString& name) const
    {
        const QWidget* widget = find(name);
        return widget && widget->isVisibleTo(home.get());
    }
};
