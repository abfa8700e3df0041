#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "NetTestFixture.h"
#include "PackListFixtures.h"
#include "TestRegistry.h"
#include "modpacks/PackLogoLoader.h"

using Modpacks::PackLogoLoader;

namespace {
QByteArray pngOfSize(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
}  // namespace

// The logo loader the pack lists share: what a failed download leaves behind, and a logo without an address.
class PackLogoLoaderTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<NetTestFixture> m_net;

    std::unique_ptr<PackLogoLoader> makeLoader(PackLogoLoader::OnFailure onFailure)
    {
        return std::make_unique<PackLogoLoader>(*m_net->context(), "Packs", "Logo %1", onFailure, nullptr);
    }

private Q_SLOTS:
    void init()
    {
        m_net = std::make_unique<NetTestFixture>();
        QVERIFY(m_net->start());
        m_net->useCache();
        m_net->cache()->addBase("Packs", m_net->dir()->filePath("cache/Packs"));
    }
    void cleanup() { m_net.reset(); }

    void failedDownloadWithAnEarlierCopy_data()
    {
        QTest::addColumn<bool>("useCachedCopy");
        QTest::newRow("gives up") << false;
        QTest::newRow("uses the cached copy") << true;
    }
    void failedDownloadWithAnEarlierCopy()
    {
        QFETCH(bool, useCachedCopy);
        const bool shown = useCachedCopy;
        const auto onFailure =
            useCachedCopy ? PackLogoLoader::OnFailure::UseCachedCopy : PackLogoLoader::OnFailure::GiveUp;
        const QUrl url = m_net->server()->url("/logo.png");
        m_net->server()->routeSequence("GET", "/logo.png",
                                       {LoopbackHttpServer::Response::ok(PackListFixtures::logoPng(Qt::blue)),
                                        LoopbackHttpServer::Response::withStatus(404)});
        QString cached;
        {
            auto earlier = makeLoader(onFailure);
            earlier->getLogo("logo.png", url, [&cached](const QString& path) { cached = path; });
            QTRY_VERIFY_WITH_TIMEOUT(!cached.isEmpty(), 5000);
        }
        QVERIFY(QFileInfo::exists(cached));
        // The copy is on disk but no longer known fresh, so the next loader asks again.
        const MetaEntry::Ptr entry = m_net->cache()->getEntry("Packs", "logos/logo.png");
        QVERIFY(entry);
        entry->setStale(true);

        auto loader = makeLoader(onFailure);
        QSignalSpy loaded(loader.get(), &PackLogoLoader::logoLoaded);
        QStringList delivered;
        loader->getLogo("logo.png", url, [&delivered](const QString& path) { delivered << path; });
        QTRY_COMPARE_WITH_TIMEOUT(m_net->server()->requestCount("/logo.png"), 2, 5000);
        QTest::qWait(150);
        QCOMPARE(delivered, shown ? QStringList{cached} : QStringList{});
        QCOMPARE(loaded.size(), shown ? 1 : 0);
        QCOMPARE(loader->icon("logo.png") != nullptr, shown);
        // Either way the failure stays: the logo is not asked for again.
        loader->request("logo.png", url);
        QTest::qWait(100);
        QCOMPARE(m_net->server()->requestCount("/logo.png"), 2);
        // The failed download left the earlier copy in place.
        QVERIFY(QFileInfo::exists(cached));
    }

    // A logo counts as loaded once it is decoded, scaled down to what a list paints: painting it never reads the
    // file, which may even be gone by then.
    void aLoadedLogoIsDecodedAndScaled()
    {
        m_net->server()->route("GET", "/big.png", LoopbackHttpServer::Response::ok(pngOfSize(512)));
        auto loader = makeLoader(PackLogoLoader::OnFailure::GiveUp);
        QString path;
        loader->getLogo("big.png", m_net->server()->url("/big.png"), [&path](const QString& file) { path = file; });
        QTRY_VERIFY_WITH_TIMEOUT(!path.isEmpty(), 5000);
        const QIcon* icon = loader->icon("big.png");
        QVERIFY(icon);
        QCOMPARE(icon->availableSizes(), QList<QSize>{QSize(96, 96)});
        QVERIFY(QFile::remove(path));
        QVERIFY(!icon->pixmap(48, 48).isNull());
    }

    void noAddressYetIsNoFailure()
    {
        m_net->server()->route("GET", "/late.png",
                               LoopbackHttpServer::Response::ok(PackListFixtures::logoPng(Qt::red)));
        auto loader = makeLoader(PackLogoLoader::OnFailure::GiveUp);
        QStringList delivered;
        loader->getLogo("late.png", QUrl(), [&delivered](const QString& path) { delivered << path; });
        loader->request("late.png", QUrl());
        QTest::qWait(100);
        QCOMPARE(m_net->server()->requests().size(), 0);
        // The waiter stays until the platform names the address.
        loader->request("late.png", m_net->server()->url("/late.png"));
        QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 1, 5000);
        QVERIFY(loader->icon("late.png"));
    }
};

QUILL_GUI_TEST(PackLogoLoaderTest)
#include "PackLogoLoaderTest.moc"
