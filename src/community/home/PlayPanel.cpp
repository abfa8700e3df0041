/*
 * Redraws the play area from the onboarding state and the snapshot that refresh() derived. Texts
 * are set again on each pass, so a change of language needs nothing more than a refresh. The help
 * line and the play button's tip are chosen in layers, where a later block replaces what an
 * earlier one set, so the order of the blocks is their priority. The pass ends by handing the
 * first unfinished step to refreshConnectionButton(). m_wasUnlocked carries over to the next pass,
 * to notice the moment the community part opens.
 */
#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>

#include "QuillmereHome.h"
#include "QuillmereHomeUi.h"
#include "community/site/ui/QuillmereFeed.h"

using QuillmereHomeStyle::plainToolTip;

void QuillmereHome::refreshPlay(const Derived& d)
{
    Ui& ui = *m_ui;
    const bool session = m_onboarding.discordKnown();
    const bool unlocked = communityUnlocked();
    // With a connection button the sidebar leads the setup, so this panel hides its own setup
    // buttons and holds the play modes back until setup is complete.
    const bool hasConnectionButton = !ui.connectionButton.isNull();

    // Progress: an unknown share while busy shows a moving bar.
    const int source = m_onboarding.packKnown() ? m_onboarding.packProgress() : m_onboarding.localProgress();
    ui.installationProgress->setVisible(d.packBusy);
    // A source of -1 while busy sets the range 0 to 0, which Qt draws as a moving bar. When idle,
    // -1 restores 0 to 100, so the bar does not stay in that mode.
    if (source >= 0 || !d.packBusy)
        ui.installationProgress->setRange(0, 100);
    else
        ui.installationProgress->setRange(0, 0);
    // An unknown share of -1 is shown as 0; a share of 45 stays 45.
    ui.installationProgress->setValue(source >= 1 ? source : 0);
    ui.installationProgress->setFormat(m_onboarding.packKnown() ? QStringLiteral("%p%")
                                                                : QString::fromUtf8("Simulation · %p%"));

    const QString summary = m_onboarding.packKnown()
                                ? m_onboarding.packStatus()
                                : text("Installation locale de développement", "Local development installation");
    ui.packSummary->setText(summary);
    ui.packSummary->setToolTip(plainToolTip(summary));

    // An unlocked community outranks the view. This runs on each refresh while unlocked, so
    // buildCommunityCards() has to bear repeated calls.
    if (unlocked) {
        buildCommunityCards();
        ui.homeBody->setCurrentWidget(ui.communityHome);
    } else if (m_onboarding.view() == View::Dashboard)
        ui.homeBody->setCurrentWidget(ui.dashboardPage);
    else
        ui.homeBody->setCurrentWidget(ui.inlineAccounts);

    ui.dashboardMessage->setText(
        hasConnectionButton ? text("Suivez l’étape indiquée dans la barre latérale pour préparer Quillmere.",
                                   "Follow the step shown in the sidebar to set up Quillmere.")
                            : text("Retrouvez votre accès et les publications de Quillmere dans Bien démarrer.",
                                   "Find your Quillmere access and posts in Getting started."));
    ui.startSetup->setText(text("Bien démarrer", "Getting started"));
    ui.startSetup->setVisible(!hasConnectionButton);
    // Without a connection button, Setup and Dashboard show this toggle even while locked;
    // Standalone shows it once unlocked. The text is chosen by view and must match where the click
    // handler leads.
    ui.setupToggle->setVisible(!hasConnectionButton && (unlocked || m_onboarding.view() != View::Standalone));
    ui.setupToggle->setText(m_onboarding.view() == View::Setup       ? text("Voir l’accueil", "View home")
                            : m_onboarding.view() == View::Dashboard ? text("Bien démarrer", "Getting started")
                                                                     : text("Mes comptes", "My accounts"));
    // With a Discord session the same button opens the profile page instead of toggling the code,
    // so its text changes and the code bar below stays hidden.
    ui.readyCodeToggle->setVisible(unlocked && m_onboarding.view() == View::Standalone);
    ui.readyCodeToggle->setText(session                      ? text("Mon dossier Quillmere", "My Quillmere profile")
                                : m_onboarding.codeVisible() ? text("Masquer le code SGA", "Hide SGA code")
                                                             : text("Code SGA · facultatif", "SGA code · optional"));
    ui.readyCodeBar->setVisible(!session && unlocked && m_onboarding.codeVisible());
    ui.readyCodeValue->setText(QString::fromLatin1(fictionalCode));
    ui.readyCodeCopy->setText(text("Copier le code fictif", "Copy fictional code"));

    // Each title carries its label in both languages as properties, so switching language does not
    // rebuild the cards.
    for (QLabel* title : std::as_const(ui.communityTitles))
        title->setText(title->property(m_french ? "labelFr" : "labelEn").toString());
    for (QuillmereFeed* feed : std::as_const(ui.feeds))
        feed->setFrench(m_french);
    // Reloads on the change from locked to unlocked. Without the remembered state each refresh,
    // even one for a progress step, would reload the feeds.
    if (unlocked && !m_wasUnlocked) {
        for (QuillmereFeed* feed : std::as_const(ui.feeds))
            feed->reload();
    }
    m_wasUnlocked = unlocked;

    ui.playModeMain->setText(text("Jouer", "Play"));
    // The handlers listen to triggered(), which setChecked() does not emit. With toggled() this
    // line would call back into refresh().
    ui.playModeMain->setChecked(!m_onboarding.joinOnPlay());
    ui.playModeJoin->setText(text("Rejoindre Quillmere", "Join Quillmere"));
    ui.playModeJoin->setChecked(m_onboarding.joinOnPlay());
    ui.playModes->setAccessibleName(text("Mode de lancement", "Launch mode"));
    ui.playModes->setToolTip(ui.playModes->accessibleName());
    ui.playModes->setEnabled(!m_onboarding.gameBusy() && (!hasConnectionButton || d.setupComplete));

    // Each mode has its own condition, the same one play() tests on the click, so an enabled
    // button leads to a launch.
    const bool playAllowed = m_onboarding.joinOnPlay() ? canLaunchGame() : canPlayMinecraft();
    ui.play->setText(m_onboarding.gameBusy() ? text("Jeu en cours", "Game running")
                                             : (m_onboarding.joinOnPlay() ? ui.playModeJoin : ui.playModeMain)->text());
    // A real launch comes first. Otherwise a running game, a usable Microsoft sign-in or a Discord
    // session rules out the simulation and disables the button. What remains is local mode, where
    // one missing step, such as a pack that is not ready, is enough to disable it.
    if (playAllowed)
        ui.play->setEnabled(true);
    else if (m_onboarding.gameBusy() || m_onboarding.microsoftMode() != MicrosoftSignIn::Unavailable || session)
        ui.play->setEnabled(false);
    else
        ui.play->setEnabled(d.discordReady && m_onboarding.localMode() && d.accessGranted && d.packReady &&
                            d.microsoftReady && !d.packBusy);
    QString playTip = session ? text("Le lancement attend le raccordement Microsoft/Mojang.",
                                     "Game launch awaits Microsoft/Mojang integration.")
                              : text("En mode local, ce bouton vérifie le parcours sans lancer Minecraft.",
                                     "In local mode, this checks the flow without launching Minecraft.");

    QString help =
        m_onboarding.packKnown()   ? text("Comptes et accès locaux. Les essais du jeu et du serveur attendent Mojang.",
                                          "Local accounts and access. Game and server tests await Mojang.")
        : m_onboarding.localMode() ? text(
                                         "Simulation locale uniquement. Minecraft, serveur et personnage seront testés "
                                         "après l'approbation Mojang.",
                                         "Local simulation only. Minecraft, server and character tests await Mojang "
                                         "approval.")
                                   : text("Connexion et accès au serveur en attente du raccordement Microsoft/Mojang.",
                                          "Sign-in and server access await Microsoft/Mojang integration.");
    if (session)
        help = text("Discord et accès réels · lancement Minecraft en attente de Microsoft/Mojang.",
                    "Real Discord account and access · Minecraft launch awaits Microsoft/Mojang.");
    // With Microsoft sign-in usable, the texts above about a pending integration no longer apply,
    // so both the help line and the tip are replaced.
    if (m_onboarding.microsoftMode() != MicrosoftSignIn::Unavailable) {
        help = text("Connectez vos comptes et vérifiez le pack pour rejoindre Quillmere.",
                    "Connect your accounts and verify the pack to join Quillmere.");
        playTip = help;
        if (session && m_onboarding.microsoftConnected() && d.accessGranted) {
            const QString profileName =
                m_onboarding.profile().value("user").toObject().value("minecraft_username").toString();
            // The names are compared without case, so "Alex" and "ALEX" match. Here only the help
            // line changes; the tip keeps the general advice.
            if (profileName.isEmpty()) {
                help = text("Le dossier Quillmere ne fournit pas de pseudo Minecraft. Actualisez votre accès.",
                            "Your Quillmere profile has no Minecraft name. Refresh your access.");
            } else if (profileName.compare(m_onboarding.microsoftName(), Qt::CaseInsensitive) != 0) {
                // Both names go into one arg() call, which fills the places in a single pass; with
                // two chained calls, a "%2" inside the first name would be replaced too.
                help = text("Compte Minecraft : %1 · Dossier Quillmere : %2. Connectez le compte correspondant.",
                            "Minecraft account: %1 · Quillmere profile: %2. Connect the matching account.")
                           .arg(m_onboarding.microsoftName(), profileName);
            }
        }
        // A launch that is ready replaces the hints above. In main menu mode this also drops the
        // note on differing names once canPlayMinecraft() holds.
        if (m_onboarding.joinOnPlay() && canLaunchGame()) {
            help = text("Prêt à rejoindre Quillmere avec %1.", "Ready to join Quillmere as %1.")
                       .arg(m_onboarding.microsoftName());
            playTip =
                text("Rejoindre directement le serveur Quillmere Beta.", "Join the Quillmere Beta server directly.");
        } else if (!m_onboarding.joinOnPlay() && canPlayMinecraft()) {
            help = text("Minecraft s’ouvrira sur son menu principal.", "Minecraft will open at its main menu.");
            playTip = help;
        }
    }
    // The installation button was already disabled for a running game, and hidden beside a connection button,
    // with the rest of its row.
    if (m_onboarding.gameBusy()) {
        // Set last because a running game outranks each message chosen before it.
        help = text("Le jeu est en cours de lancement ou ouvert. Les journaux restent disponibles.",
                    "The game is starting or running. Game logs remain available.");
        playTip = help;
    }
    ui.helpText->setText(help);
    ui.play->setToolTip(playTip);

    ui.mods->setText(QStringLiteral("Mods"));
    ui.shaders->setText(QStringLiteral("Shaders"));
    ui.instanceSettings->setText(text("Réglages", "Settings"));
    // Local mode shows the tools even without an instance; an embedded page hides them in either
    // case.
    const bool tools = !m_embedded && (m_onboarding.localMode() || m_onboarding.instanceExists());
    for (QPushButton* tool : {ui.mods, ui.shaders, ui.instanceSettings})
        tool->setVisible(tools);
    ui.advanced->setText(text("Tous les outils", "All tools"));
    // A braced list in a range-for needs a single element type, hence the casts to QWidget*.
    for (QWidget* widget : {static_cast<QWidget*>(ui.advanced), ui.toolsBar, static_cast<QWidget*>(ui.site),
                            static_cast<QWidget*>(ui.news), static_cast<QWidget*>(ui.footerVersion)})
        widget->setVisible(!m_embedded);

    ui.settings->setText(text("Réglages du launcher", "Launcher settings"));
    ui.news->setText(text("Actualités", "News"));
    ui.site->setText(QStringLiteral("Site Quillmere"));
    ui.help->setText(text("Aide", "Help"));
    ui.footerVersion->setText(m_onboarding.localMode()
                                  ? text("Mode local · aucune connexion serveur", "Local mode · no server connection")
                                  : QStringLiteral("Quillmere · Tavro 11.1.1"));

    // Picks the first unfinished step: Discord and Microsoft ready but no access gives 3. The
    // value 4 does not occur, since the code row is not something to complete; 5 stands for the
    // pack, and is also passed when nothing is left, where `complete` decides.
    const int step = !d.discordReady ? 1 : !d.microsoftReady ? 2 : !d.accessGranted ? 3 : 5;
    // Looks at the steps in any order: a ready pack without an account already counts as started.
    const bool started = d.discordReady || d.accessGranted || d.packReady || d.microsoftReady;
    refreshConnectionButton(step, started, d.setupComplete);
}
