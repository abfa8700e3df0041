/*
 * Builds one button that stands for the next setup step and turns into a menu once setup is
 * complete. A click is passed to the step's own button, held in connectionTarget, so that button's
 * handler decides what happens. refreshConnectionButton() picks target, label and menu again on
 * each page refresh, while a timer swaps between two labels in the completed state. The button is
 * made on demand, and other parts of the page test for it to know whether the sidebar leads the
 * setup.
 */
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include "QuillmereHome.h"
#include "QuillmereHomeUi.h"
#include "QuillmereHomeWording.h"

using QuillmereHomeStyle::plainToolTip;

QPushButton* QuillmereHome::createConnectionButton()
{
    Ui& ui = *m_ui;
    if (ui.connectionButton)
        return ui.connectionButton;
    QPushButton* made = QuillmereHomeStyle::button(this, "nav-connection");
    ui.connectionButton = made;
    made->setIconSize(QSize(16, 16));
    ui.connectionAlternate = false;
    ui.connectionTarget = nullptr;
    // Timer and menu are children of the button and end with it, so the methods that use them test
    // the button first.
    ui.connectionTimer = new QTimer(made);
    ui.connectionTimer->setInterval(scaled(connectionIntervalMs));
    connect(ui.connectionTimer, &QTimer::timeout, this, &QuillmereHome::alternateConnectionText);
    ui.connectionMenu = new QMenu(made);
    ui.connectionRefreshAction = ui.connectionMenu->addAction(QString());
    ui.connectionProfileAction = ui.connectionMenu->addAction(QString());
    ui.connectionMicrosoftAction = ui.connectionMenu->addAction(QString());
    ui.connectionDisconnectAction = ui.connectionMenu->addAction(QString());
    ui.connectionMenu->addSeparator();
    ui.connectionPackAction = ui.connectionMenu->addAction(QString());
    // Entries click the page's buttons, so one handler serves both. click() does nothing on a
    // disabled button, hence the isEnabled() tests for the Microsoft and pack entries in the
    // refresh.
    connect(ui.connectionRefreshAction, &QAction::triggered, ui.discordSessionRefresh, &QPushButton::click);
    connect(ui.connectionProfileAction, &QAction::triggered, ui.rows[2].button, &QPushButton::click);
    connect(ui.connectionMicrosoftAction, &QAction::triggered, ui.rows[1].button, &QPushButton::click);
    connect(ui.connectionDisconnectAction, &QAction::triggered, this, &QuillmereHome::discordDisconnectRequested);
    connect(ui.connectionPackAction, &QAction::triggered, ui.rows[4].button, &QPushButton::click);
    made->addActions(ui.connectionMenu->actions());
    // The button lists the menu's own entry among its actions while the menu is attached; the right-click
    // menu offers the five entries only.
    ui.connectionMenu->menuAction()->setVisible(false);
    made->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The target is read at click time because each refresh may change it. It is null in the
    // completed state, where a click does no more than refresh.
    connect(made, &QPushButton::clicked, this, [this] {
        if (m_ui->connectionTarget)
            m_ui->connectionTarget->click();
        refresh();
    });
    refresh();
    return made;
}

// Shared by the timer and the refresh, so a refresh between two ticks keeps the text that is
// showing.
QString QuillmereHome::connectionCompleteLabel() const
{
    return m_ui->connectionAlternate ? text("Vous êtes connecté !", "You're connected!")
                                     : text("tout est bon ?", "All set?");
}

// While the button cannot be seen the timer runs on, but the text stays as it was.
void QuillmereHome::alternateConnectionText()
{
    Ui& ui = *m_ui;
    if (!ui.connectionButton || !ui.connectionButton->isVisible())
        return;
    ui.connectionAlternate = !ui.connectionAlternate;
    ui.connectionButton->setText(connectionCompleteLabel());
}

// Expects `step` as 1, 2, 3 or 5 from refreshPlay(); `complete` outranks it. It copies texts and
// enabled states from the step buttons, so refresh() has to update those first, through
// refreshSteps().
void QuillmereHome::refreshConnectionButton(int step, bool started, bool complete)
{
    Ui& ui = *m_ui;
    QPushButton* button = ui.connectionButton;
    if (!button)
        return;
    QPushButton* discordStep = ui.rows[0].button;
    QPushButton* microsoftStep = ui.rows[1].button;
    QPushButton* accessStep = ui.rows[2].button;
    QPushButton* install = ui.rows[4].button;

    ui.connectionRefreshAction->setText(text("Actualiser mon accès", "Refresh my access"));
    ui.connectionRefreshAction->setEnabled(m_onboarding.discordConnected() && !m_onboarding.discordBusy());
    ui.connectionProfileAction->setText(text("Ouvrir mon dossier Quillmere", "Open my Quillmere profile"));
    ui.connectionProfileAction->setEnabled(m_onboarding.discordConnected());
    ui.connectionMicrosoftAction->setText(text("Changer de compte Microsoft", "Change Microsoft account"));
    ui.connectionMicrosoftAction->setEnabled(m_onboarding.microsoftConnected() && microsoftStep->isEnabled());
    ui.connectionDisconnectAction->setText(text("Déconnecter Discord", "Disconnect Discord"));
    ui.connectionDisconnectAction->setEnabled(m_onboarding.discordConnected());
    ui.connectionPackAction->setText(m_onboarding.packVerified() && !m_onboarding.packSyncing()
                                         ? text("Mettre à jour le pack", "Update the pack")
                                         : install->text());
    ui.connectionPackAction->setEnabled(m_onboarding.packKnown() && install->isEnabled());

    // Nothing done gives "start", one step done gives "partial". Once complete, a waiting update
    // gives "update", but during a sync the result stays "complete", so the menu remains in reach.
    const char* progress = !complete ? (started ? "partial" : "start")
                           : m_onboarding.packSyncing() || m_onboarding.packUpdate().isEmpty() ? "complete"
                                                                                               : "update";
    const bool settled = qstrcmp(progress, "complete") == 0;
    QMenu* menu = settled ? ui.connectionMenu : nullptr;
    // Acts on a change only: starting a running timer begins its interval again, so frequent
    // refreshes would keep the label from ever alternating. The property is unset at first, so the
    // first refresh enters here.
    if (button->property("progress").toString() != QLatin1String(progress)) {
        QuillmereHomeStyle::setStyleProperty(button, "progress", QString::fromLatin1(progress));
        button->setIcon(complete ? QIcon() : QIcon(":/icons/flat/scalable/accounts.svg"));
        ui.connectionAlternate = false;
        if (settled) {
            ui.connectionTimer->start();
        } else {
            // An empty name lets Qt announce the button's text again; the completed state uses a
            // fixed name, so the alternating label is not read out as a new name.
            button->setAccessibleName(QString());
            ui.connectionTimer->stop();
        }
    }
    // setMenu() does not take ownership, so detaching with null keeps the menu for the next
    // completed state.
    if (button->menu() != menu)
        button->setMenu(menu);

    ui.connectionTarget = nullptr;
    QString label;
    QString tip;
    if (settled) {
        label = connectionCompleteLabel();
        button->setAccessibleName(text("Vous êtes connecté !", "You're connected!"));
        tip = text("Cliquez pour gérer vos comptes ou vérifier le pack.",
                   "Click to manage your accounts or verify the pack.");
    } else if (complete) {
        // A waiting update makes the button an ordinary one again: it has no menu, and a click
        // reaches the install button.
        ui.connectionTarget = install;
        label = text("Mise à jour disponible", "Pack update available");
        tip = (m_onboarding.gameBusy() ? text("Fermez le jeu pour mettre à jour le pack vers %1.",
                                              "Close the game to update the pack to %1.")
                                       : text("Le pack %1 est disponible. Cliquez pour le mettre à jour.",
                                              "Pack %1 is available. Click to update."))
                  .arg(m_onboarding.packUpdate());
    } else if (step == 1) {
        // The session button's handler disconnects while a sign-in is busy, which is what the
        // cancel label relies on.
        ui.connectionTarget = m_onboarding.discordKnown() ? ui.discordSessionConnect : discordStep;
        label = m_onboarding.discordBusy() ? text("Annuler la connexion", "Cancel sign-in")
                                           : text("Connecter Discord", "Connect Discord");
        tip = text("Validez la connexion Discord dans le navigateur, puis revenez au launcher.",
                   "Confirm Discord sign-in in your browser, then return to the launcher.");
        if (!m_onboarding.discordStatus().isEmpty())
            tip = m_onboarding.discordStatus() + '\n' + tip;
    } else if (step == 2) {
        ui.connectionTarget = microsoftStep;
        label = text("Connecter Microsoft", "Connect Microsoft");
        tip = m_onboarding.microsoftMode() != MicrosoftSignIn::Unavailable
                  ? text(QuillmereHomeWords::microsoftConnectionTip)
                  : ui.rows[1].detail->text();
    } else if (step == 3) {
        const QString status = accessStatus();
        const QString detail = ui.rows[2].detail->text();
        // These statuses can change on a new check, so the click asks again. With another status,
        // or without a Discord session, it goes to the access row's button.
        if (m_onboarding.discordKnown() && (status.isEmpty() || status == "pending" || status == "synchronizing")) {
            ui.connectionTarget = ui.discordSessionRefresh;
            label = text("Actualiser mon accès", "Refresh my access");
            tip = detail + text("\nCliquez pour vérifier votre accès.", "\nClick to check your access.");
        } else {
            ui.connectionTarget = accessStep;
            label = status == "guild_required"    ? text("Rejoindre le Discord", "Join the Discord")
                    : m_onboarding.discordKnown() ? text("Ouvrir mon dossier", "Open my profile")
                                                  : accessStep->text();
            tip = detail;
        }
    } else {
        // Reached with step 5, where the accounts and the access are done and the pack is left.
        ui.connectionTarget = install;
        label = install->text();
        tip = m_onboarding.packSyncing()
                  ? text("Le pack est en cours de préparation. Cliquez pour interrompre la synchronisation.",
                         "The pack is being prepared. Click to cancel synchronization.")
                  : text("Installez ou vérifiez le pack officiel avant de lancer Minecraft.",
                         "Install or verify the official pack before launching Minecraft.");
    }
    button->setText(label);
    button->setToolTip(plainToolTip(tip));
    button->setAccessibleDescription(tip);
    // The completed state has no target yet must stay enabled to open its menu; otherwise the
    // button is as usable as the button it clicks.
    button->setEnabled(settled || (ui.connectionTarget && ui.connectionTarget->isEnabled()));
}
