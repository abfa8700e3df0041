#pragma once

#include <QDir>
#include <QLocale>
#include <QTest>
#include <memory>
#include <optional>

#include "FakeTranslationService.h"
#include "FixtureSettings.h"
#include "NetTestFixture.h"
#include "TestFiles.h"
#include "settings/INISettingsObject.h"
#include "translations/TranslationsModel.h"
#include "util/MainThreadCheck.h"

// A translations folder with its download cache base, the launcher's two language settings and a fake
// translation service; the model is made when the test has laid out the folder.
class TranslationsFixture
{
public:
    TranslationsFixture()
        : m_settings(m_net.dir()->filePath("launcher.cfg"), readFixtureSettings(m_net.dir()->filePath("launcher.cfg")))
        , m_service(*m_net.server())
    {
        m_settings.registerSetting("Language", QString("fr"));
        m_settings.registerSetting("UseSystemLocale", false);
        QDir(m_net.dir()->path()).mkpath("translations");
        m_net.useCache()->addBase("translations", folder());
    }
    ~TranslationsFixture()
    {
        m_model.reset();
        QLocale::setDefault(QLocale::system());
    }
    Q_DISABLE_COPY_MOVE(TranslationsFixture)

    bool start() { return m_net.start(); }
    QString folder() const { return m_net.dir()->filePath("translations"); }
    QString file(const QString& name) const { return QDir(folder()).filePath(name); }
    void write(const QString& name, const QByteArray& content) const { writeFile(file(name), content); }
    SettingsObject* settings() { return &m_settings; }
    FakeTranslationService& service() { return m_service; }
    LoopbackHttpServer* server() { return m_net.server(); }

    TranslationsModel* makeModel(const QString& systemLocale = "en_GB", bool fetchMissingIndex = true)
    {
        TranslationsModel::Services services;
        services.settings = &m_settings;
        services.net = m_net.context();
        services.baseUrl = m_service.baseUrl();
        services.systemLocale = systemLocale;
        services.fetchMissingIndex = fetchMissingIndex;
        // The folder and the stored language's files as a start reads them, ahead of the model.
        const MainThreadCheck::AllowedHere fixture;
        m_model = std::make_unique<TranslationsModel>(
            folder(), services,
            TranslationsModel::readAtStart(folder(), m_settings.get("Language").toString(),
                                           services.qtTranslationsPath));
        return m_model.get();
    }
    TranslationsModel* model() const { return m_model.get(); }
    void dropModel() { m_model.reset(); }

    // Picks `key` as the language page does and waits until a language took effect: whether a translator of
    // it is installed; nothing when none took effect in time.
    std::optional<bool> select(const QString& key)
    {
        std::optional<bool> translated;
        const QMetaObject::Connection applied =
            QObject::connect(m_model.get(), &TranslationsModel::languageApplied,
                             [&translated](const QString&, bool installed) { translated = installed; });
        m_model->selectLanguage(key);
        QTest::qWaitFor([&translated] { return translated.has_value(); }, 10000);
        QObject::disconnect(applied);
        return translated;
    }

    QStringList keys() const
    {
        QStringList keys;
        for (const Language& language : m_model->languages())
            keys << language.key;
        return keys;
    }
    QStringList sortedKeys() const
    {
        QStringList sorted = keys();
        sorted.sort();
        return sorted;
    }

private:
    mutable NetTestFixture m_net;
    INISettingsObject m_settings;
    FakeTranslationService m_service;
    std::unique_ptr<TranslationsModel> m_model;
};
