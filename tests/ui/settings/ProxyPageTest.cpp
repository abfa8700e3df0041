/*
 * Tests ProxyPage from its stored words to a real request sent through a proxy. TinyProxy listens
 * on the loopback address and answers requests itself, so the reply body shows whether a request
 * went through it or straight to the target server. The request test fills in the page, applies it
 * while capturing the log, then sends a request through the network manager the page was given.
 * The application proxy, log handler and log filter are shared by the whole process, so each is
 * put back after use.
 */
#include <QButtonGroup>
#include <QGroupBox>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QtEndian>

#include "LoopbackHttpServer.h"
#include "SettingsPagesFixture.h"
#include "TestRegistry.h"
#include "app/LauncherSettingsObject.h"
#include "ui/settings/ProxyPage.h"

namespace {
// A proxy on 127.0.0.1 that speaks just enough HTTP-proxy or SOCKS5 (with user name and password) to take
// one request, and answers it itself with "via proxy", recording what the client asked for.
class TinyProxy : public QObject
{
public:
    enum class Kind { Http, Socks5 };

    explicit TinyProxy(Kind kind) : m_kind(kind)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting sockets, so the queue is
            // emptied each time.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
                m_buffers.insert(socket, {});
            }
        });
    }

    // No port is given, so the system picks a free one; port() is meaningful only after this has
    // succeeded.
    bool start() { return m_server.listen(QHostAddress::LocalHost); }
    quint16 port() const { return m_server.serverPort(); }

    QByteArray requestLine;         // HTTP proxy: the first line of the request
    QByteArray proxyAuthorization;  // HTTP proxy: the Proxy-Authorization header
    QByteArray socksUser, socksPassword;
    QByteArray socksTarget;  // "host:port" of the SOCKS5 CONNECT
    int answered = 0;

private:
    // TCP may split or join messages, so bytes are collected per socket until a whole message is
    // there.
    struct Buffer
    {
        QByteArray data;
        int stage = 0;  // SOCKS5: 0 greeting, 1 credentials, 2 connect, 3 HTTP
    };

    void onData(QTcpSocket* socket)
    {
        // The reference into the hash stays usable because nothing is inserted before this call
        // returns.
        Buffer& buffer = m_buffers[socket];
        buffer.data += socket->readAll();
        if (m_kind == Kind::Http)
            answerHttp(socket, buffer.data, true);
        else
            socks(socket, buffer);
    }

    // Replies once the head is complete. Until the blank line arrives nothing is consumed, and the
    // next readyRead tries again with more bytes. A request body is not handled.
    void answerHttp(QTcpSocket* socket, QByteArray& data, bool recordHead)
    {
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = data.left(end);
        // The 4 is the length of the blank-line marker, which left() did not include. Removing the
        // head keeps it from being answered twice.
        data.remove(0, end + 4);
        if (recordHead) {
            requestLine = head.left(head.indexOf("\r\n"));
            // Splitting at '\n' leaves a '\r' at the end of the lines; trimmed() takes it off the
            // stored value. Header names are compared in lower case because HTTP ignores their
            // case.
            for (const QByteArray& line : head.split('\n'))
                if (line.toLower().startsWith("proxy-authorization:"))
                    proxyAuthorization = line.mid(line.indexOf(':') + 1).trimmed();
        }
        ++answered;
        // Content-Length must match the body: "via proxy" is 9 bytes.
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: close\r\n\r\nvia proxy");
        socket->flush();
    }

    // Walks one connection through the SOCKS5 handshake. The stages are separate ifs and not an
    // else chain, so bytes of several messages that arrive in one read are handled in one call. A
    // stage that lacks bytes returns without consuming any, and the next call resumes there.
    void socks(QTcpSocket* socket, Buffer& buffer)
    {
        QByteArray& d = buffer.data;
        if (buffer.stage == 0) {
            // A greeting is a version byte, a count and that many method bytes: 05 02 00 02 has
            // count 2 and needs 4 bytes. The quint8 cast keeps counts above 127 from turning
            // negative where char is signed.
            if (d.size() < 2 || d.size() < 2 + quint8(d[1]))
                return;
            const QByteArray methods = d.mid(2, quint8(d[1]));
            d.remove(0, 2 + quint8(d[1]));
            // Method 2 is user name and password, 0 is no authentication. The first is taken
            // whenever the client offers it, so that the credentials get recorded.
            const char method = methods.contains('\x02') ? '\x02' : '\x00';
            socket->write(QByteArray("\x05") + method);
            // Without authentication the client sends no credentials, so stage 1 is skipped.
            buffer.stage = method == '\x02' ? 1 : 2;
        }
        if (buffer.stage == 1) {
            if (d.size() < 2)
                return;
            const int userLength = quint8(d[1]);
            // The first test guarantees that the password length byte at 2 + userLength exists
            // before the second one reads it. For "alice" and a 14-byte password that byte is
            // d[7], and the message is 3 + 5 + 14 = 22 bytes.
            if (d.size() < 3 + userLength || d.size() < 3 + userLength + quint8(d[2 + userLength]))
                return;
            socksUser = d.mid(2, userLength);
            const int passLength = quint8(d[2 + userLength]);
            socksPassword = d.mid(3 + userLength, passLength);
            d.remove(0, 3 + userLength + passLength);
            // The length is given because the second byte is zero and would end a plain C string.
            // Zero means success: any credentials are accepted, and the test compares them
            // afterwards.
            socket->write(QByteArray("\x01\x00", 2));
            buffer.stage = 2;
        }
        if (buffer.stage == 2) {
            // Five bytes reach both the address type at d[3] and, for a host name, its length at
            // d[4].
            if (d.size() < 5)
                return;
            const char type = d[3];
            QByteArray host;
            int length = 0;
            // IPv4: 4 header bytes, 4 address bytes and 2 port bytes, 10 in all.
            if (type == 1) {
                length = 4 + 4 + 2;
                if (d.size() < length)
                    return;
                host = QHostAddress(qFromBigEndian<quint32>(d.constData() + 4)).toString().toLatin1();
            } else if (type == 3) {
                length = 4 + 1 + quint8(d[4]) + 2;
                if (d.size() < length)
                    return;
                host = d.mid(5, quint8(d[4]));
            } else {
                // Other address types, such as IPv6, get no reply and their bytes stay buffered.
                return;
            }
            // The port is the last two bytes of the message for both address types, in network
            // byte order.
            const quint16 port = qFromBigEndian<quint16>(d.constData() + length - 2);
            socksTarget = host + ':' + QByteArray::number(port);
            d.remove(0, length);
            // Reports success with an all-zero IPv4 address and port as the bound address; the
            // explicit length keeps the zero bytes.
            socket->write(QByteArray("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10));
            buffer.stage = 3;
        }
        // No connection to the target is opened. The client believes it is talking to the target,
        // and its HTTP request is answered here. The head is not recorded, as requestLine is for
        // the HTTP kind.
        if (buffer.stage == 3)
            answerHttp(socket, d, false);
    }

    Kind m_kind;
    QTcpServer m_server;
    QHash<QTcpSocket*, Buffer> m_buffers;
};

// A Qt message handler is a plain function that cannot capture anything, so the log lives in a
// static that both the handler and the test can reach.
QStringList& capturedProxyLog()
{
    static QStringList log;
    return log;
}

void captureProxyLog(QtMsgType, const QMessageLogContext&, const QString& message)
{
    capturedProxyLog().append(message);
}

// Debug lines are switched off for test runs; the log must be seen whole here.
void enableAllProxyLogLevels(QLoggingCategory* category)
{
    for (QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg})
        category->setEnabled(type, true);
}
}  // namespace

class ProxyPageTest : public QObject
{
    Q_OBJECT

    template <typename W>
    static W* child(QWidget* page, const char* name)
    {
        return page->findChild<W*>(name);
    }

private slots:
    // Runs after each test and each data row, also after a failed one, so no proxy set by apply()
    // leaks into the next.
    void cleanup() { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy)); }

    void typeChoosesButtonAndEnablesFields_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<bool>("fieldsEnabled");
        QTest::addColumn<QString>("savedBack");
        QTest::newRow("http") << "HTTP"
                              << "proxyHTTPBtn" << true << "HTTP";
        QTest::newRow("socks5") << "SOCKS5"
                                << "proxySOCKS5Btn" << true << "SOCKS5";
        QTest::newRow("system") << "Default"
                                << "proxyDefaultBtn" << false << "Default";
        QTest::newRow("none") << "None"
                              << "proxyNoneBtn" << false << "None";
        // Stored words are matched by case. An unknown one checks no button and leaves the fields
        // disabled, and apply() then saves "None".
        QTest::newRow("lower case is unknown") << "http"
                                               << "" << false << "None";
    }

    void typeChoosesButtonAndEnablesFields()
    {
        QFETCH(QString, stored);
        QFETCH(QString, checked);
        QFETCH(bool, fieldsEnabled);
        QFETCH(QString, savedBack);
        SettingsPagesFixture fixture;
        fixture.settings()->set("ProxyType", stored);
        QNetworkAccessManager network;
        ProxyPage page(fixture.settings(), &network);
        auto* group = child<QButtonGroup>(&page, "proxyGroup");
        // checkedButton() is null when nothing is checked; the empty name stands for that in the
        // data row.
        QCOMPARE(group->checkedButton() ? group->checkedButton()->objectName() : QString(), checked);
        QCOMPARE(child<QGroupBox>(&page, "proxyAddrBox")->isEnabled(), fieldsEnabled);
        QCOMPARE(child<QGroupBox>(&page, "proxyAuthBox")->isEnabled(), fieldsEnabled);
        QVERIFY(page.apply());
        QCOMPARE(fixture.settings()->get("ProxyType").toString(), savedBack);
    }

    void clickingNoneDisablesFieldsButKeepsThem()
    {
        SettingsPagesFixture fixture;
        fixture.settings()->set("ProxyType", "HTTP");
        fixture.settings()->set("ProxyAddr", "proxy.example");
        QNetworkAccessManager network;
        ProxyPage page(fixture.settings(), &network);
        QTest::mouseClick(child<QRadioButton>(&page, "proxyNoneBtn"), Qt::LeftButton);
        QVERIFY(!child<QGroupBox>(&page, "proxyAddrBox")->isEnabled());
        // Choosing no proxy only disables the field; the address is still there if the user
        // switches back.
        QCOMPARE(child<QLineEdit>(&page, "proxyAddrEdit")->text(), QString("proxy.example"));
        auto* port = child<QSpinBox>(&page, "proxyPortEdit");
        QCOMPARE(port->minimum(), 0);
        QCOMPARE(port->maximum(), 65535);
        QCOMPARE(port->buttonSymbols(), QAbstractSpinBox::NoButtons);
    }

    void proxyCarriesTheNextRequest_data()
    {
        QTest::addColumn<bool>("socks");
        QTest::newRow("http proxy") << false;
        QTest::newRow("socks5 proxy") << true;
    }

    void proxyCarriesTheNextRequest()
    {
        QFETCH(bool, socks);
        TinyProxy proxy(socks ? TinyProxy::Kind::Socks5 : TinyProxy::Kind::Http);
        QVERIFY(proxy.start());
        LoopbackHttpServer target;
        QVERIFY(target.start());
        // The target would answer "direct", so the body alone tells which way the request went.
        target.route("GET", "/hello", LoopbackHttpServer::Response::ok("direct"));

        SettingsPagesFixture fixture;
        QNetworkAccessManager network;
        ProxyPage page(fixture.settings(), &network);
        QTest::mouseClick(child<QRadioButton>(&page, socks ? "proxySOCKS5Btn" : "proxyHTTPBtn"), Qt::LeftButton);
        child<QLineEdit>(&page, "proxyAddrEdit")->setText("127.0.0.1");
        child<QSpinBox>(&page, "proxyPortEdit")->setValue(proxy.port());
        child<QLineEdit>(&page, "proxyUserEdit")->setText("alice");
        child<QLineEdit>(&page, "proxyPassEdit")->setText("hunter2-secret");

        // The list is static and still holds the lines of the previous data row.
        capturedProxyLog().clear();
        // Filter and handler are installed just around apply() and put back before any check,
        // because a failing QVERIFY returns at once and would leave them in place. That is why the
        // result is kept in a variable first.
        const QLoggingCategory::CategoryFilter previousFilter =
            QLoggingCategory::installFilter(enableAllProxyLogLevels);
        const QtMessageHandler previous = qInstallMessageHandler(captureProxyLog);
        const bool applied = page.apply();
        qInstallMessageHandler(previous);
        QLoggingCategory::installFilter(previousFilter);
        QVERIFY(applied);

        const QString expectedLog =
            QString(socks ? "Socks5 proxy: 127.0.0.1:%1" : "HTTP proxy: 127.0.0.1:%1").arg(proxy.port());
        // On failure the captured lines are printed, since the handler kept them from the normal
        // output.
        QVERIFY2(capturedProxyLog().contains(expectedLog), qPrintable(capturedProxyLog().join('\n')));
        // The address may be logged, the user name and password may not, in any line.
        for (const QString& line : std::as_const(capturedProxyLog())) {
            QVERIFY(!line.contains("hunter2-secret"));
            QVERIFY(!line.contains("alice"));
        }

        QNetworkReply* reply = network.get(QNetworkRequest(target.url("/hello")));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        QCOMPARE(reply->readAll(), QByteArray("via proxy"));
        reply->deleteLater();
        // The proxy answers by itself, so the target must not have seen the request at all.
        QCOMPARE(target.requestCount("/hello"), 0);
        QCOMPARE(proxy.answered, 1);
        const QByteArray hostPort = "127.0.0.1:" + QByteArray::number(target.port());
        if (socks) {
            QCOMPARE(proxy.socksTarget, hostPort);
            QCOMPARE(proxy.socksUser, QByteArray("alice"));
            QCOMPARE(proxy.socksPassword, QByteArray("hunter2-secret"));
        } else {
            // An HTTP proxy gets the whole address in the request line, not just the path, because
            // it has to know where to forward to.
            QCOMPARE(proxy.requestLine, "GET http://" + hostPort + "/hello HTTP/1.1");
        }

        QCOMPARE(fixture.settings()->get("ProxyType").toString(), QString(socks ? "SOCKS5" : "HTTP"));
        QCOMPARE(fixture.settings()->get("ProxyPort").toInt(), int(proxy.port()));
        // The settings file must not hold the password as readable text, yet a reload has to give
        // it back, so it is stored in another form.
        QVERIFY(!fixture.cfgText().contains("hunter2-secret"));
        QCOMPARE(fixture.reload()->get("ProxyPass").toString(), QString("hunter2-secret"));
    }

    void clearingThePasswordRemovesIt()
    {
        SettingsPagesFixture fixture;
        fixture.settings()->set("ProxyPass", "old-secret");
        // Makes the check at the end meaningful: the key is in the file before it is cleared.
        QVERIFY(fixture.cfgText().contains("ProxyPass"));
        QNetworkAccessManager network;
        ProxyPage page(fixture.settings(), &network);
        auto* password = child<QLineEdit>(&page, "proxyPassEdit");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(password->text(), QString("old-secret"));
        password->clear();
        QVERIFY(page.apply());
        // An empty password takes the key out of the file instead of leaving it with an empty
        // value.
        QVERIFY(!fixture.cfgText().contains("ProxyPass"));
    }
};

QUILL_TEST(ProxyPageTest)
#include "ProxyPageTest.moc"
