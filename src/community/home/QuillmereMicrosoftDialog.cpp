/*
 * Runs a Microsoft device-code sign-in inside a modal dialog and turns its outcome into an account
 * and a message for the caller. run() builds the widgets, connects the sign-in task's signals to
 * them, and only then queues the task's start for the dialog's own event loop. Status, code,
 * failure and success signals each update the same labels and buttons through captured pointers.
 * An address that comes with a code has to pass isDeviceLoginAddress() before the code is shown.
 * After the loop ends, run() aborts a task that still runs and fills in a message if none was set.
 */
#include "QuillmereMicrosoftDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "accounts/AccountData.h"
#include "platform/DesktopServices.h"

namespace {
// Plain text matters because these labels also show text that comes from the running task, such as
// status lines and failure reasons: markup in it is displayed as typed, not rendered.
QLabel* microsoftDialogLabel(QWidget* parent, const char* objectName, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}
}  // namespace

bool QuillmereMicrosoftDialog::isDeviceLoginAddress(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString host = url.host(QUrl::FullyDecoded);
    const QString path = url.path(QUrl::FullyDecoded);
    // QUrl reports -1 when the address names no port; an explicit 443 is the same https port, and
    // every other value is refused.
    return url.isValid() && url.scheme() == "https" && (host == "microsoft.com" || host == "www.microsoft.com") &&
           (path == "/link" || path == "/devicelogin") && url.userInfo().isEmpty() &&
           (url.port() == -1 || url.port() == 443);
}

QuillmereMicrosoftDialog::Result QuillmereMicrosoftDialog::run(
    QWidget* parent,
    bool french,
    const std::function<void(MinecraftAccount&)>& prepareAccount)
{
    // The literals hold accented letters, hence the UTF-8 decoding. The lambdas below copy this
    // helper along with the language it captured.
    const auto text = [french](const char* fr, const char* en) { return QString::fromUtf8(french ? fr : en); };
    // Declared before the dialog, so it is destroyed after it: the handlers that write to it by
    // reference are tied to the dialog and cannot outlive it.
    Result result;

    QDialog dialog(parent);
    dialog.setObjectName("quillmereMicrosoftLogin");
    dialog.setWindowTitle(text("Quillmere · Connexion Microsoft", "Quillmere · Microsoft sign-in"));
    dialog.setMinimumWidth(460);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(microsoftDialogLabel(&dialog, "microsoftIntro", "Microsoft → Xbox → Minecraft."));
    QLabel* checkpoint =
        microsoftDialogLabel(&dialog, "microsoftCheckpoint",
                             text("Connexion Microsoft à confirmer.", "Microsoft sign-in not confirmed yet."));
    layout->addWidget(checkpoint);
    QLabel* status = microsoftDialogLabel(&dialog, "microsoftStatus", text("Préparation…", "Preparing…"));
    layout->addWidget(status);
    QLabel* code = microsoftDialogLabel(&dialog, "microsoftCode", QString());
    code->setMinimumHeight(64);
    code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    code->setStyleSheet("font-size:26px; font-weight:600; padding:12px 0;");
    layout->addWidget(code);
    auto* open = new QPushButton(text("Ouvrir Microsoft", "Open Microsoft"), &dialog);
    open->setObjectName("openMicrosoft");
    open->setEnabled(false);
    layout->addWidget(open);
    layout->addWidget(microsoftDialogLabel(
        &dialog, "microsoftOtherAccount",
        text("Pour un autre compte, ouvrez microsoft.com/link dans une fenêtre de navigation privée et saisissez "
             "ce code.",
             "For a different account, open microsoft.com/link in a private browser window and enter this code.")));
    auto* copy = new QPushButton(text("Copier le code", "Copy code"), &dialog);
    copy->setEnabled(false);
    layout->addWidget(copy);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &dialog);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    cancel->setText(text("Annuler", "Cancel"));
    layout->addWidget(buttons);

    // The button is connected before an address is known, so the click reads it from a property
    // that the code handler fills in later.
    QObject::connect(open, &QPushButton::clicked, &dialog, [open] {
        const QUrl address = open->property("verificationUrl").toUrl();
        if (!address.isEmpty())
            DesktopServices::openUrl(address);
    });
    QObject::connect(copy, &QPushButton::clicked, &dialog,
                     [code] { QApplication::clipboard()->setText(code->text()); });

    // The preparation has to come before login(), so that the sign-in task is created from an
    // account that is already set up.
    MinecraftAccount::Ptr account = MinecraftAccount::createBlankMSA();
    if (prepareAccount)
        prepareAccount(*account);
    // This shared pointer keeps the task alive until run() returns; the handlers only borrow the
    // raw pointer taken from it.
    AuthFlow::Ptr flow = account->login(true);
    AuthFlow* running = flow.get();
    // The sign-in fills its own record until it succeeds.
    const auto microsoftDone = [running] { return !running->data()->msaToken.token.isEmpty(); };

    // Each status line is also the moment to see whether the Microsoft part is over: once the
    // record holds a token, the checkpoint moves on to Xbox and Minecraft.
    QObject::connect(running, &Task::status, &dialog, [=](const QString& line) {
        status->setText(line);
        if (microsoftDone())
            checkpoint->setText(text("Connexion Microsoft validée ; vérification Xbox/Minecraft en cours.",
                                     "Microsoft sign-in confirmed; checking Xbox/Minecraft."));
    });
    QObject::connect(running, &AuthFlow::authorizeWithBrowserWithExtra, &dialog,
                     [=, &dialog](const QString& address, const QString& newCode, int) {
                         // On a refused address only the status changes. The new code is not shown
                         // and the buttons are not enabled for it.
                         if (!isDeviceLoginAddress(address)) {
                             status->setText(text("Adresse de connexion Microsoft inattendue. Annulez et réessayez.",
                                                  "Unexpected Microsoft sign-in address. Cancel and retry."));
                             return;
                         }
                         // The first code finds an empty label and counts as new. A later,
                         // different code counts as renewed, so the user is told to drop the old
                         // one; the same code sent twice does not.
                         const bool renewed = !code->text().isEmpty() && code->text() != newCode;
                         code->setText(newCode);
                         status->setText(renewed ? text("Code renouvelé : saisissez le nouveau code affiché ici "
                                                        "dans Microsoft.",
                                                        "Code renewed: enter the new code shown here on Microsoft.")
                                                 : text("Ouvrez Microsoft, saisissez ce code et connectez-vous avec le "
                                                        "compte Microsoft qui possède votre profil Minecraft.",
                                                        "Open Microsoft, enter this code and sign in with the "
                                                        "Microsoft account that holds your Minecraft profile."));
                         open->setProperty("verificationUrl", QUrl(address, QUrl::StrictMode));
                         open->setEnabled(true);
                         copy->setEnabled(true);
                         dialog.adjustSize();
                     });
    // A failure leaves the dialog open so that the reason can be read. The token tells which half
    // failed: without one, Microsoft itself was not confirmed; with one, the Minecraft part was
    // not.
    QObject::connect(running, &Task::failed, &dialog, [=, &result](const QString& reason) {
        checkpoint->setText(microsoftDone()
                                ? text("Connexion Microsoft validée ; accès Minecraft non confirmé.",
                                       "Microsoft sign-in confirmed; Minecraft access not confirmed.")
                                : text("Connexion Microsoft non confirmée.", "Microsoft sign-in not confirmed."));
        result.message = checkpoint->text() + '\n' + reason;
        status->setText(reason);
        open->setEnabled(false);
        copy->setEnabled(false);
        code->clear();
        // Only the label changes: the button keeps its Cancel role and still closes the dialog
        // through rejected.
        cancel->setText(text("Fermer", "Close"));
    });
    QObject::connect(running, &Task::succeeded, &dialog, [=, &result, &dialog] {
        // A task that succeeds is not enough: without a profile id and the Ready state the account
        // stays null, and the message says that only Microsoft is connected.
        if (!account->profileId().isEmpty() && account->accountState() == AccountState::Ready) {
            result.account = account;
            result.message = text("Connexion Microsoft et profil Minecraft vérifiés.",
                                  "Microsoft sign-in and Minecraft profile verified.");
        } else {
            result.message = text("Microsoft est connecté, mais le profil Minecraft n'est pas confirmé.",
                                  "Microsoft is connected, but the Minecraft profile is not confirmed.");
        }
        dialog.accept();
    });
    QObject::connect(running, &Task::aborted, &dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    // The zero timer fires once exec() runs its event loop. Started directly, a task that ended at
    // once would call accept() before exec() and the dialog would still open.
    QTimer::singleShot(0, running, &Task::start);
    dialog.exec();

    // Reached with a running task when the user closed the dialog; the task must not go on
    // reporting to widgets that are about to be destroyed.
    if (running->isRunning()) {
        running->abort();
        result.message = text("Connexion Microsoft annulée.", "Microsoft sign-in cancelled.");
    }
    // Still empty when the dialog was rejected without a failure while the task had already
    // stopped, for instance when the task aborted itself.
    if (result.message.isEmpty())
        result.message =
            text("Connexion Microsoft annulée ou code expiré.", "Microsoft sign-in cancelled or code expired.");
    return result;
}
