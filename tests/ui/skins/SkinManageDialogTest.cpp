/*
 * Tests the skin dialog against a loopback server that plays the sign-in, profile and texture
 * services. DialogBed sets up the server, a temporary skins folder with two pictures and an index,
 * and a signed-in account; open() returns a shown dialog whose library has been waited for. A test
 * that needs capes or other routes adds them to the bed before calling open(). File work runs on
 * the pool and downloads finish later, so results are mostly waited for with a timeout, and
 * message boxes are answered by a MessageBoxAnswerer created before the action that raises them.
 */
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <chrono>

#include "FakeSignInServices.h"
#include "MessageBoxAnswerer.h"
#include "NetTestFixture.h"
#include "ScopedEnvironment.h"
#include "SkinImages.h"
#include "TestFiles.h"
#include "TestRegistry.h"
#include "accounts/MinecraftAccount.h"
#include "platform/WorkPool.h"
#include "ui/skins/SkinManageDialog.h"
#include "util/MainThreadCheck.h"

using namespace std::chrono_literals;

namespace {
using Response = LoopbackHttpServer::Response;
// Used both in the account's profile and in index.json. This shared address is what makes "mine"
// the account's current skin.
constexpr auto accountSkinUrl = "https://textures.example/texture/mine";

// A signed-in account whose refresh runs against the loopback stand-in of the sign-in services.
MinecraftAccount::Ptr signedInAccount()
{
    auto account = MinecraftAccount::createBlankMSA();
    // Sets the length the sign-in uses for a second to 5 ms, so its waits hardly slow the tests
    // down.
    account->setSignInSecondLength(5ms);
    AccountData* data = account->accountData();
    data->msaClientId = FakeSignInServices::clientId;
    data->msaToken.token = "old-msa";
    data->msaToken.refreshToken = "old-refresh";
    // Expected back in the Authorization header of the skin upload.
    data->yggToken.token = "game-token-SECRET";
    data->profile.id = "old-id";
    data->profile.name = "Quillfeather";
    data->profile.skin.url = accountSkinUrl;
    data->validity = ValidityLevel::Verified;
    return account;
}

// A cape with data has its picture already; one with empty data and a url has to be downloaded
// first.
Cape cape(const QString& id, const QString& alias, const QByteArray& data, const QString& url = {})
{
    return Cape{id, url, alias, data};
}

QImage capeImage(QColor color)
{
    return SkinImages::filled(64, 32, color);
}

// Members are initialised in the order they are declared, before the constructor body runs, and
// that order matters: net is started before fake takes its server, and root exists before folder
// is derived from it.
struct DialogBed
{
    DialogBed()
    {
        fake.serveSuccess();
        fake.serveSkinChanges();
        account->setSignInNetwork(net.context());
        QDir().mkpath(folder);
        SkinImages::write(QDir(folder).filePath("mine.png"), SkinImages::patterned());
        SkinImages::write(QDir(folder).filePath("other.png"), SkinImages::patterned(64, 32));
        // Only "mine" has an address, so "other" counts as never uploaded. "mine" also asks for
        // cape c1, which the account does not own unless a test adds it.
        writeFile(QDir(folder).filePath("index.json"),
                  QString(R"({"skins":[{"name":"mine","url":"%1","capeId":"c1"},{"name":"other"}]})")
                      .arg(accountSkinUrl)
                      .toUtf8());
    }
    SkinServices services()
    {
        SkinServices s;
        s.net = net.context();
        // The address of the server without a path, used for both the game services and the
        // session server.
        s.gameServices = net.server()->url("/").toString(QUrl::RemovePath);
        s.sessionServer = s.gameServices;
        s.skinsDir = folder;
        return s;
    }
    // Returns once the skins are loaded, or after ten seconds at the latest. Tests may select a
    // skin right away because of this wait.
    std::unique_ptr<SkinManageDialog> open()
    {
        auto dialog = std::make_unique<SkinManageDialog>(nullptr, account, services());
        dialog->show();
        // The skins come from the pool.
        QTest::qWaitFor([&] { return dialog->library()->isLoaded(); }, 10000);
        return dialog;
    }
    // Lists all requests so far as "METHOD path" in the order the server holds them, which lets
    // tests compare a sequence.
    QStringList requestLine()
    {
        QStringList lines;
        for (const auto& request : net.server()->requests())
            lines << QString::fromLatin1(request.method) + " " + request.path;
        return lines;
    }

    // Set for the bed's whole life, so it covers the creation of the dialog. With it the dialog
    // has no preview window and draws the skin in a label.
    ScopedEnvironment flat{{"QUILLMERELAUNCHER_DISABLE_GLVULKAN", "1"}};
    NetTestFixture net;
    // Starting is a member initialiser so that it happens between net and fake. The result is kept
    // because a constructor cannot report a test failure to its caller; a test can check it with
    // QVERIFY.
    bool started = net.start();
    FakeSignInServices fake{net.server(), net.context()};
    QTemporaryDir root;
    QString folder = root.filePath("skins");
    MinecraftAccount::Ptr account = signedInAccount();
};

template <typename T>
T* child(QWidget& dialog, const char* name)
{
    return dialog.findChild<T*>(name);
}

// Goes through the view, as a user's click would, so the dialog reacts to the change of the
// current item. The name must be one the library holds.
void select(SkinManageDialog& dialog, const QString& name)
{
    auto* view = child<QListView>(dialog, "listView");
    view->setCurrentIndex(dialog.library()->index(dialog.library()->getSkinIndex(name)));
}

QStringList comboTexts(QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}
}  // namespace

class SkinManageDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void opensOnTheAccountSkinWithAFlatPreview()
    {
        DialogBed bed;
        QVERIFY(bed.started);
        auto dialog = bed.open();
        QCOMPARE(dialog->windowTitle(), "Skin Upload");
        QVERIFY(!dialog->previewWindow());
        QCOMPARE(dialog->getSelectedSkin()->name(), "mine");
        auto* preview = child<QLabel>(*dialog, "skinPreviewLabel");
        QVERIFY(preview);
        QVERIFY(!preview->pixmap().isNull());
        auto* combo = child<QComboBox>(*dialog, "capeCombo");
        // The index gives "mine" the cape c1, but the profile has no capes, so only "No Cape" is
        // offered and it is the one selected.
        QCOMPARE(comboTexts(combo), QStringList{"No Cape"});
        QCOMPARE(combo->currentIndex(), 0);
    }

    void capesAreStoredAndShown()
    {
        DialogBed bed;
        MinecraftProfile& profile = bed.account->accountData()->profile;
        // Put in before c1, yet the combo box lists "First" ahead of "Second", so the order shown
        // does not follow insertion. It has no picture data, which forces the download from the
        // route below.
        profile.capes.insert("c2", cape("c2", "Second", {}, bed.net.server()->url("/capes/c2.png").toString()));
        profile.capes.insert("c1", cape("c1", "First", SkinImages::png(capeImage(Qt::red))));
        profile.currentCape = "c1";
        bed.net.server()->route("GET", "/capes/c2.png", Response::ok(SkinImages::png(capeImage(Qt::blue))));
        auto dialog = bed.open();
        auto* combo = child<QComboBox>(*dialog, "capeCombo");
        QCOMPARE(comboTexts(combo), (QStringList{"No Cape", "First", "Second"}));
        // The pictures come from the pool, the second one after its download.
        QTRY_VERIFY_WITH_TIMEOUT(!combo->itemIcon(1).isNull(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!combo->itemIcon(2).isNull(), 5000);
        {
            // Reading files on the main thread is checked for in these tests; this object permits
            // it for the test's own reads until the end of the block.
            const MainThreadCheck::AllowedHere testsOwnReads;
            QVERIFY(QImage(QDir(bed.folder).filePath("capes/c1.png")).pixelColor(0, 0) == QColor(Qt::red));
            QVERIFY(QImage(QDir(bed.folder).filePath("capes/c2.png")).pixelColor(0, 0) == QColor(Qt::blue));
        }
        // "No Cape" is an entry of the combo box only, so two capes remain here.
        QCOMPARE(dialog->capes().keys().size(), 2);
        QCOMPARE(dialog->capes().value("c2").pixelColor(0, 0), QColor(Qt::blue));
        // The current skin wears c1.
        QCOMPARE(combo->currentIndex(), 1);

        dialog->resize(968, 757);
        // Lets the resize reach the dialog and the cape picture be drawn again at the new size.
        QTest::qWait(50);
        const QPixmap picture = child<QLabel>(*dialog, "capeImage")->pixmap();
        QVERIFY(!picture.isNull());
        // The limits are a third of the dialog's size: 968 / 3 is about 323 and 757 / 3 about 252.
        // The picture must fit inside both and, by the next check, touch at least one, as scaling
        // with a kept aspect ratio does.
        QVERIFY(picture.width() <= 323 && picture.height() <= 252);
        QVERIFY(picture.width() == 323 || picture.height() == 252);
    }

    void modelChoiceIsKeptPerSkin()
    {
        DialogBed bed;
        auto dialog = bed.open();
        select(*dialog, "other");
        // Writes the slim model into the selected skin only; switching to "mine" and back shows
        // that neither skin takes over the other's choice.
        child<QRadioButton>(*dialog, "alexBtn")->setChecked(true);
        QCOMPARE(dialog->library()->skin("other")->getModel(), SkinModel::SLIM);
        select(*dialog, "mine");
        QVERIFY(child<QRadioButton>(*dialog, "steveBtn")->isChecked());
        select(*dialog, "other");
        QVERIFY(child<QRadioButton>(*dialog, "alexBtn")->isChecked());
    }

    void okAppliesTheSelection_data()
    {
        QTest::addColumn<QString>("currentCape");
        QTest::addColumn<QStringList>("skinChanges");
        // No cape is worn and "No Cape" is chosen, so no cape request is expected between the
        // upload and the refresh.
        QTest::newRow("same cape: upload, then refresh") << "" << QStringList{"POST /minecraft/profile/skins"};
        QTest::newRow("other cape: upload, cape change, refresh")
            << "c1" << QStringList{"POST /minecraft/profile/skins", "DELETE /minecraft/profile/capes/active"};
    }
    void okAppliesTheSelection()
    {
        QFETCH(QString, currentCape);
        QFETCH(QStringList, skinChanges);
        DialogBed bed;
        MinecraftProfile& profile = bed.account->accountData()->profile;
        // The profile has to be complete before open(), since the dialog is built from it.
        if (!currentCape.isEmpty()) {
            profile.capes.insert(currentCape, cape(currentCape, "First", SkinImages::png(capeImage(Qt::red))));
            profile.currentCape = currentCape;
        }
        auto dialog = bed.open();
        select(*dialog, "other");
        // Index 0 is "No Cape". In the second row the account wears c1, so this choice is a change
        // and leads to the DELETE request.
        child<QComboBox>(*dialog, "capeCombo")->setCurrentIndex(0);
        // Given no answers, because no message box should appear; the empty list of titles
        // confirms it later.
        MessageBoxAnswerer answerer({});
        // The skin file is looked at on the pool before the upload starts.
        dialog->accept();
        // Nothing has been sent when accept() returns, which shows that the file check and the
        // upload both come later.
        QVERIFY(bed.net.server()->requests().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(dialog->result(), int(QDialog::Accepted), 10000);
        QCOMPARE(answerer.titles(), QStringList());
        const QStringList requests = bed.requestLine();
        QCOMPARE(requests.mid(0, skinChanges.size()), skinChanges);
        // The refresh follows and ends with the profile.
        QVERIFY(requests.mid(skinChanges.size()).contains("GET /minecraft/profile"));
        // A second upload or skin change during the refresh would show up here as "/skins".
        QVERIFY(!requests.mid(skinChanges.size()).join(' ').contains("/skins"));
        const auto upload = bed.net.server()->requests().first();
        QCOMPARE(upload.header("Authorization"), QByteArray("Bearer game-token-SECRET"));
        // The applied skin now carries the refreshed profile's skin address.
        QCOMPARE(dialog->library()->skin("other")->getURL(),
                 bed.net.server()->url(FakeSignInServices::skinPath).toString());
    }

    void okWithARemovedFileSendsNothing()
    {
        DialogBed bed;
        auto dialog = bed.open();
        select(*dialog, "other");
        // Removed after the library was loaded, so the skin is still listed and selected, and only
        // the check made by accept() can notice that the file is gone.
        QFile::remove(QDir(bed.folder).filePath("other.png"));
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        dialog->accept();
        QTRY_COMPARE_WITH_TIMEOUT(answerer.texts(), QStringList{"Skin file does not exist!"}, 5000);
        // Rejected is also the result of a dialog that has not finished, so this shows that it was
        // not accepted, not that it was closed.
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(bed.net.server()->requests().isEmpty());
    }

    // OK, then Cancel before the skin file was looked at: nothing is sent.
    void closedWhileTheFileIsLookedAtSendsNothing()
    {
        DialogBed bed;
        auto dialog = bed.open();
        select(*dialog, "other");
        dialog->accept();
        // Called before the event loop runs again, so the answer of the file check arrives at a
        // dialog that is already cancelled.
        dialog->reject();
        // The pool finishes its work first and the short wait then delivers the queued answer.
        // Checked any earlier, the empty request list would say nothing about what that answer
        // sets off.
        Platform::workPool()->waitForDone(10000);
        QTest::qWait(50);
        QVERIFY(bed.net.server()->requests().isEmpty());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
    }

    void failedUploadRejects()
    {
        DialogBed bed;
        // Registered after the bed's own success routes and takes the place of the one for
        // uploads.
        bed.net.server()->route("POST", FakeSignInServices::skinsPath, Response::withStatus(500));
        auto dialog = bed.open();
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        dialog->accept();
        QTRY_COMPARE_WITH_TIMEOUT(answerer.texts(), QStringList{"Failed to upload skin!"}, 10000);
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
    }

    void resetDeletesTheActiveSkin()
    {
        DialogBed bed;
        auto dialog = bed.open();
        child<QPushButton>(*dialog, "resetBtn")->click();
        // Checked without waiting: the click returns only after the requests are done and the
        // dialog has been accepted.
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // value(0) gives an empty string when there were no requests, so the test fails with a
        // readable comparison instead of an out-of-range access.
        QCOMPARE(bed.requestLine().value(0), "DELETE /minecraft/profile/skins/active");
        QVERIFY(bed.requestLine().contains("GET /minecraft/profile"));
    }

    void theCurrentSkinCannotBeDeleted()
    {
        DialogBed bed;
        auto dialog = bed.open();
        MessageBoxAnswerer answerer({QMessageBox::Ok});
        // No select() is needed, since the dialog opens on "mine", the skin the account wears.
        QTest::keyClick(child<QListView>(*dialog, "listView"), Qt::Key_Delete);
        QCOMPARE(answerer.titles(), QStringList{"Delete error"});
        QCOMPARE(answerer.texts(), QStringList{"Can not delete skin that is in use."});
        QVERIFY(QFileInfo::exists(QDir(bed.folder).filePath("mine.png")));
    }

    void anotherSkinIsDeletedAfterConfirmation()
    {
        DialogBed bed;
        auto dialog = bed.open();
        // Moves the user's data folder into the temporary directory, so the deleted file lands in
        // a trash the test can look into and not in the real one.
        ScopedEnvironment trash{{"XDG_DATA_HOME", bed.root.filePath("data").toUtf8()}};
        select(*dialog, "other");
        {
            // The block ends this answerer before the next one is created, so each box is answered
            // by the one meant for it.
            MessageBoxAnswerer no({QMessageBox::No});
            QTest::keyClick(child<QListView>(*dialog, "listView"), Qt::Key_Delete);
            QCOMPARE(no.texts(), QStringList{"You are about to delete \"other\".\nAre you sure?"});
            QVERIFY(dialog->library()->skin("other"));
        }
        MessageBoxAnswerer yes({QMessageBox::Yes});
        QTest::keyClick(child<QListView>(*dialog, "listView"), Qt::Key_Delete);
        // The library drops the skin at once, while the file is moved later on the pool, hence the
        // wait below.
        QVERIFY(!dialog->library()->skin("other"));
        // Into the trash on the pool.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QDir(bed.folder).filePath("other.png")), 5000);
        QVERIFY(QFileInfo::exists(bed.root.filePath("data/Trash/files/other.png")));
    }

    void importFromUrl()
    {
        DialogBed bed;
        // The last part of the address becomes the name of the imported skin, "abcdef".
        bed.net.server()->route("GET", "/tex/abcdef", Response::ok(SkinImages::png(SkinImages::patterned())));
        bed.net.server()->route("GET", "/tex/bad", Response::ok("not an image"));
        auto dialog = bed.open();
        auto* line = child<QLineEdit>(*dialog, "urlLine");
        line->setText(bed.net.server()->url("/tex/abcdef").toString());
        child<QPushButton>(*dialog, "urlBtn")->click();
        // The field is emptied only when an import succeeds; after the bad picture below it keeps
        // its text for the user to correct.
        QTRY_VERIFY_WITH_TIMEOUT(line->text().isEmpty(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->library()->skin("abcdef"), 5000);

        // One answer for each of the two failures. The titles add up over both, so the second
        // comparison expects two entries.
        MessageBoxAnswerer answerer({QMessageBox::Ok, QMessageBox::Ok});
        line->setText(bed.net.server()->url("/tex/bad").toString());
        child<QPushButton>(*dialog, "urlBtn")->click();
        QTRY_COMPARE_WITH_TIMEOUT(answerer.titles(), QStringList{"URL is not a valid skin"}, 5000);
        QVERIFY(!line->text().isEmpty());
        // An address that is not a web address is refused with another message than one whose
        // content is not a skin.
        line->setText("ftp://example.invalid/x.png");
        child<QPushButton>(*dialog, "urlBtn")->click();
        QTRY_COMPARE_WITH_TIMEOUT(answerer.titles(), (QStringList{"URL is not a valid skin", "Invalid url"}), 5000);
    }

    void importFromPlayer()
    {
        DialogBed bed;
        bed.net.server()->route("GET", "/tex/abcdef", Response::ok(SkinImages::png(SkinImages::patterned())));
        bed.fake.servePlayer("Other", R"({"id":"123"})", "123", bed.net.server()->url("/tex/abcdef").toString(),
                             "slim");
        // The answer to the name lookup has no id, which leads to the "user id is empty" message
        // below.
        bed.fake.servePlayer("x", "{}", "0", {}, "slim");
        auto dialog = bed.open();
        auto* line = child<QLineEdit>(*dialog, "urlLine");
        // With an empty name the button sends nothing.
        child<QPushButton>(*dialog, "userBtn")->click();
        QVERIFY(bed.net.server()->requests().isEmpty());

        line->setText("Other");
        child<QPushButton>(*dialog, "userBtn")->click();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->library()->skin("Other"), 5000);
        const SkinModel* imported = dialog->library()->skin("Other");
        QVERIFY(!imported->getTexture().isNull());
        // The model comes from the player's profile, served above as "slim", and not from the
        // picture.
        QCOMPARE(imported->getModel(), SkinModel::SLIM);
        QCOMPARE(imported->getURL(), bed.net.server()->url("/tex/abcdef").toString());

        MessageBoxAnswerer answerer({QMessageBox::Ok});
        line->setText("x");
        child<QPushButton>(*dialog, "userBtn")->click();
        QTRY_COMPARE_WITH_TIMEOUT(answerer.texts(),
                                  QStringList{"Unable to find the skin for 'x'\n because: user id is empty."}, 5000);
        // A failed lookup must not leave a file behind in the skins folder.
        QVERIFY(!QFileInfo::exists(QDir(bed.folder).filePath("x.png")));
    }
};

QUILL_TEST(SkinManageDialogTest)
#include "SkinManageDialogTest.moc"
