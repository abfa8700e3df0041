/*
 * Turns the onboarding state into what the home page shows: preview bar, header, five step rows
 * and, on the dashboard, a dated subtitle. refreshSteps takes progress from the Derived value it
 * is given and the rest from m_onboarding. It writes the bar and header directly, but collects the
 * rows in an array of QuillmereHomeRowLook that later blocks may overwrite, and one closing loop
 * copies them to the widgets. Order matters throughout, because a later assignment wins over an
 * earlier one. refreshClock shares the subtitle label with refreshSteps, which calls it after
 * writing its own subtitle.
 */
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <array>

#include "QuillmereHome.h"
#include "QuillmereHomeUi.h"
#include "QuillmereHomeWording.h"

using QuillmereHomeStyle::plainToolTip;
using QuillmereHomeStyle::setStyleProperty;

namespace {
// Indexed by step number minus one, for the header as well as the rows, so the order and the count
// of five must match the rows: step 3 reads index 2, "Quillmere access".
constexpr QuillmereHomeWording quillmereHomeStepTitles[] = {
    {"Discord", "Discord"},
    {"Microsoft", "Microsoft"},
    {"Accès Quillmere", "Quillmere access"},
    {"Code de personnage · Facultatif", "Character code · Optional"},
    {"Installation", "Installation"},
};

// The scenario list's labels, by item index; item 0 carries no scenario.
constexpr QuillmereHomeWording quillmereHomeScenarioLabels[] = {
    {"Scénarios locaux", "Local scenarios"},
    {"1 · Discord", "1 · Discord"},
    {"2 · Microsoft", "2 · Microsoft"},
    {"Demande d'accès", "Access application"},
    {"En attente", "Pending"},
    {"Attente après préparation", "Pending after preparation"},
    {"Synchronisation d'accès", "Access synchronization"},
    {"Accorder l'accès local", "Grant local access"},
    {"Accès local prêt", "Local access ready"},
    {"Refus", "Rejected"},
    {"Accès retiré", "Revoked"},
};

// What a step row shows, worked out before any widget is touched.
struct QuillmereHomeRowLook
{
    QString detail;
    QString detailTip;
    QString badge;
    // The badge and the button share the place in rows 1 to 4: showButton clears this flag there,
    // while row 5 keeps its badge beside a button.
    bool badgeShown = true;
    // Both kinds point at string literals, which outlive the struct; a pointer into a temporary
    // string would dangle by the time the closing loop reads it.
    const char* badgeKind = "neutral";
    const char* numberKind = "neutral";
    bool waiting = false;
    bool buttonShown = false;
    // Left empty, the closing loop keeps the text the button already has.
    QString buttonText;
    QString buttonTip;
    bool primary = false;
    bool enabled = true;
};
}  // namespace

// d.step must lie between 1 and 5, since it indexes the title table with no range check. Calling
// this again with the same state gives the same result, as the looks are rebuilt from their
// defaults on every call.
void QuillmereHome::refreshSteps(const Derived& d)
{
    Ui& ui = *m_ui;
    // True as soon as Discord is known, even with no account connected, which is why the code
    // below also tests discordConnected() where it needs an account.
    const bool session = m_onboarding.discordKnown();

    ui.previewBar->setVisible(m_onboarding.view() != View::Dashboard && (session || m_onboarding.localMode()));
    // A Discord session takes precedence over local mode: with both true, the bar stays but the
    // scenario list and the reset button are hidden.
    const bool simulated = m_onboarding.localMode() && !session;
    ui.scenarios->setVisible(simulated);
    ui.resetPreview->setVisible(simulated);
    // Bounded by the list and by the table, so a list of another length neither reads past the
    // labels nor touches items that do not exist.
    for (int i = 0; i < ui.scenarios->count() && i < int(std::size(quillmereHomeScenarioLabels)); ++i) {
        const QString label = text(quillmereHomeScenarioLabels[i]);
        // Only labels that differ are written; "1 · Discord" reads the same in both languages and
        // is left alone on a language change.
        if (ui.scenarios->itemText(i) != label)
            ui.scenarios->setItemText(i, label);
    }
    ui.resetPreview->setText(text("Recommencer", "Start over"));
    ui.discordSessionConnect->setVisible(session);
    // Connected is tested before busy, so a busy connected account still offers to disconnect, and
    // "Cancel" appears only while a first connection is in progress.
    ui.discordSessionConnect->setText(m_onboarding.discordConnected()
                                          ? text("Déconnecter Discord", "Disconnect Discord")
                                      : m_onboarding.discordBusy() ? text("Annuler", "Cancel")
                                                                   : text("Connecter Discord", "Connect Discord"));
    ui.discordSessionRefresh->setVisible(session && m_onboarding.discordConnected());
    ui.discordSessionRefresh->setEnabled(!m_onboarding.discordBusy());
    ui.discordSessionRefresh->setText(text("Actualiser mon accès", "Refresh my access"));
    // The local-mode text is the starting value; with a session it is replaced by the Discord
    // status, or by a general invitation when that status is empty.
    QString notice = m_onboarding.packKnown() ? text("Mode local · comptes et accès simulés · pack officiel",
                                                     "Local mode · simulated accounts and access · official pack")
                                              : text("Mode local · comptes, accès et installation simulés",
                                                     "Local mode · simulated accounts, access and installation");
    if (session) {
        notice = !m_onboarding.discordStatus().isEmpty() ? m_onboarding.discordStatus()
                                                         : text("Retrouvez votre compte Quillmere avec Discord.",
                                                                "Find your Quillmere account with Discord.");
    }
    ui.previewNotice->setText(notice);

    ui.serverStatus->setText(text("Serveur · statut non vérifié", "Server · status not checked"));

    // Header.
    const bool unlocked = communityUnlocked();
    const QuillmereHomeWording& stepTitle = quillmereHomeStepTitles[d.step - 1];
    ui.eyebrow->setText(text("Étape %1 · %2", "Step %1 · %2").arg(d.step).arg(text(stepTitle)));
    ui.eyebrow->setVisible(m_onboarding.view() != View::Dashboard && !unlocked);
    QString heading;
    QString subtitle;
    const QString waitingSubtitle = text("Vous pouvez préparer votre jeu ; Jouer attend la confirmation d'accès.",
                                         "You can prepare your game; Play requires access confirmation.");
    // Gives the heading and subtitle for the step alone. The tests after the switch may replace
    // them, and the last one that matches wins.
    switch (d.step) {
        case 1:
            heading = text("Connecter Discord", "Connect Discord");
            subtitle = text("Retrouvez votre dossier Quillmere avec votre compte Discord.",
                            "Find your Quillmere profile with your Discord account.");
            break;
        case 2:
            heading = text("Connecter Microsoft", "Connect Microsoft");
            subtitle = text(QuillmereHomeWords::microsoftSubtitle);
            break;
        case 3:
            subtitle = waitingSubtitle;
            switch (d.access) {
                case Access::Pending:
                    heading = text("Accès Quillmere — En attente", "Quillmere access — Pending");
                    break;
                case Access::Synchronizing:
                    heading = text("Accès accordé — Préparation en cours", "Access granted — Preparing");
                    break;
                case Access::Rejected:
                    heading = text("Candidature non retenue", "Application not accepted");
                    break;
                case Access::Revoked:
                    heading = text("Accès Quillmere retiré", "Quillmere access revoked");
                    break;
                // Takes the access values not listed above, None among them, and replaces the
                // waiting subtitle set before the inner switch.
                default:
                    heading = text("Demander à rejoindre Quillmere", "Apply to join Quillmere");
                    subtitle = text("Vos comptes sont liés. Envoyez votre candidature.",
                                    "Your accounts are linked. Submit your application.");
                    break;
            }
            break;
        case 4:
            heading = text("Mon code de personnage", "My character code");
            subtitle = text("Ce code reste facultatif pour rejoindre Quillmere.",
                            "This code is optional when joining Quillmere.");
            break;
        default:
            // Busy is tested first, so a ready pack that is being updated is headed "Installing
            // Quillmere" and not "Play Quillmere".
            heading = d.packBusy    ? text("Installation de Quillmere", "Installing Quillmere")
                      : d.packReady ? text("Jouer à Quillmere", "Play Quillmere")
                                    : text("Installer Quillmere", "Install Quillmere");
            subtitle = text("Votre progression est conservée entre les ouvertures.",
                            "Your progress is kept between sessions.");
            break;
    }
    // From here the exceptions go from weakest to strongest: empty profile, guild_required,
    // unlocked, then Dashboard. A Dashboard view with guild_required therefore still shows
    // displayName().
    if (session && m_onboarding.discordConnected() && m_onboarding.profile().isEmpty())
        heading = text("Vérifier votre accès Quillmere", "Verify your Quillmere access");
    if (session && accessStatus() == "guild_required")
        heading = text("Rejoindre le Discord Quillmere", "Join the Quillmere Discord");
    if (unlocked)
        heading =
            session ? text("Connexion Microsoft en attente", "Microsoft sign-in pending") : QStringLiteral("Quillmere");
    if (m_onboarding.view() == View::Dashboard)
        heading = displayName();
    ui.heading->setText(heading);
    // The session case must come first, since the plain unlocked case would match it too and hide
    // that the game still waits for Microsoft.
    if (session && unlocked) {
        subtitle = text("Accès Quillmere confirmé. Vos publications sont disponibles ; le jeu attend Microsoft.",
                        "Quillmere access confirmed. Your posts are available; the game awaits Microsoft.");
    } else if (unlocked) {
        subtitle = text("Les nouvelles de votre communauté.", "The latest from your community.");
    }
    ui.subtitle->setText(subtitle);
    // Must follow the subtitle write above: on the Dashboard it replaces that text with the date
    // and time, and in other views it returns without touching it.
    refreshClock();

    // The rows are worked out first and written once, so a refresh that changes nothing restyles nothing.
    const bool done[5] = {d.discordReady, d.microsoftReady, d.accessGranted, false, d.packReady};
    std::array<QuillmereHomeRowLook, 5> looks;
    // n counts from 1 like d.step, hence the n - 1 on each array access.
    for (int n = 1; n <= 5; ++n) {
        QuillmereHomeRowLook& look = looks[n - 1];
        // Row 3 is the only one that can wait, because access depends on an answer from elsewhere.
        const bool waiting = n == 3 && d.accessWaiting;
        look.waiting = waiting;
        // Waiting beats complete, and complete beats current. Row 4 is optional: its done entry is
        // fixed at false and it is barred from "current", so its number stays neutral even when
        // d.step is 4, although its frame is still marked active.
        look.numberKind = waiting                 ? "waiting"
                          : done[n - 1]           ? "complete"
                          : n == d.step && n != 4 ? "current"
                                                  : "neutral";
        // A starting value; the access row replaces it below for pending, synchronizing, rejected
        // and revoked.
        look.badgeKind = done[n - 1] ? "complete" : "neutral";
    }
    // Holds looks by reference, so it changes the array in place. It leaves enabled and buttonTip
    // alone, so callers set those themselves. A second call for the same row replaces the label
    // and the emphasis, which the Microsoft row relies on.
    auto showButton = [&looks](int n, const QString& label, bool primary) {
        QuillmereHomeRowLook& look = looks[n - 1];
        if (n != 5)
            look.badgeShown = false;
        look.buttonText = label;
        look.buttonShown = true;
        look.primary = primary;
    };

    // Row 1, Discord.
    QuillmereHomeRowLook& discord = looks[0];
    if (session && m_onboarding.discordConnected()) {
        // A missing "user" object or "display_name" yields an empty string here, not an error, and
        // the row falls back to the generic account label.
        const QString name = m_onboarding.profile().value("user").toObject().value("display_name").toString();
        discord.detail = name.isEmpty() ? text("Compte Discord", "Discord account") : name;
    } else {
        discord.detail = d.discordReady ? text("Compte de démonstration", "Demo account")
                                        : text("Votre identité Quillmere", "Your Quillmere identity");
    }
    // Set in both cases, but seen only when Discord is ready: otherwise showButton hides the
    // badge.
    discord.badge = text("Connecté", "Connected");
    if (!d.discordReady) {
        showButton(1,
                   session || m_onboarding.localMode() ? text("Connecter Discord", "Connect Discord")
                                                       : text("Ouvrir le site", "Open website"),
                   d.step == 1);
    }

    // Row 2, Microsoft.
    QuillmereHomeRowLook& microsoft = looks[1];
    microsoft.detail = d.microsoftReady ? QStringLiteral("Minecraft Java · simulation")
                                        : text("Votre compte Minecraft Java", "Your Minecraft Java account");
    microsoft.badge = text("Connecté", "Connected");
    if (!d.microsoftReady) {
        showButton(2, text("Connecter Microsoft", "Connect Microsoft"), d.step == 2);
        // With a session the button is shown but disabled, and the reason is given both in the row
        // and in its tooltip. The real sign-in block below may enable it again.
        microsoft.enabled = session ? false : m_onboarding.localMode() || m_onboarding.microsoftSupported();
        if (session) {
            microsoft.detail = text("Connexion en attente d’autorisation Microsoft/Mojang.",
                                    "Sign-in awaits Microsoft/Mojang approval.");
            microsoft.buttonTip = microsoft.detail;
        }
    }
    // When a real sign-in exists it overrides the detail, label, tooltip and enabled state set
    // above, so this block must stay after the simulated one. It also shows the button for a
    // connected account, to allow changing it, and the badge is then hidden.
    if (m_onboarding.microsoftMode() != MicrosoftSignIn::Unavailable) {
        const QString hint = m_onboarding.microsoftMode() == MicrosoftSignIn::DeveloperTest
                                 ? text("Test réel Microsoft → Xbox → Minecraft disponible.",
                                        "Live Microsoft → Xbox → Minecraft test available.")
                                 : text(QuillmereHomeWords::liveHint);
        // A message outranks the account name, and the name outranks the hint. The row has space
        // for one line, so a message "A\nB" shows "A" here while the tooltip receives the whole
        // text.
        if (!m_onboarding.microsoftMessage().isEmpty())
            microsoft.detail = m_onboarding.microsoftMessage().section('\n', 0, 0);
        else if (m_onboarding.microsoftConnected())
            microsoft.detail = m_onboarding.microsoftName();
        else
            microsoft.detail = hint;
        microsoft.detailTip = plainToolTip(m_onboarding.microsoftMessage());
        const QString label = m_onboarding.microsoftConnected() ? text("Changer de compte", "Change account")
                              : m_onboarding.microsoftMode() == MicrosoftSignIn::DeveloperTest
                                  ? text("Tester Microsoft · dev", "Test Microsoft · dev")
                                  : text("Connecter Microsoft", "Connect Microsoft");
        showButton(2, label, d.step == 2);
        // A running game blocks changing the account even where sign-in is supported.
        microsoft.enabled = m_onboarding.microsoftSupported() && !m_onboarding.gameBusy();
        microsoft.buttonTip = text("Connexion réelle par code avec l’application Quillmere.",
                                   "Live device-code sign-in with the Quillmere application.");
    }

    // Row 3, access.
    QuillmereHomeRowLook& access = looks[2];
    access.detail = text("Candidature ou parrainage", "Application or sponsorship");
    access.badge = text("À vérifier", "Not checked");
    ui.sponsor->setText(text("Simuler un parrainage", "Simulate sponsorship"));
    ui.sponsor->setVisible(simulated && d.discordReady && d.microsoftReady && d.access == Access::None);
    // A session needs only Discord to go further, while the simulation needs both accounts. Until
    // then the row keeps "Not checked" and has no button.
    if (d.discordReady && (session || d.microsoftReady)) {
        switch (d.access) {
            case Access::None:
                showButton(3,
                           session ? text("Ouvrir mon dossier", "Open my profile")
                                   : text("Envoyer ma candidature", "Submit application"),
                           true);
                break;
            case Access::Pending:
                access.detail = text("Votre candidature est en cours d'examen.", "Your application is being reviewed.");
                access.badge = text("En attente", "Pending");
                access.badgeKind = "waiting";
                break;
            case Access::Synchronizing:
                access.detail = text("Confirmation serveur en attente.", "Waiting for server confirmation.");
                access.badge = text("Préparation en cours", "Preparing");
                access.badgeKind = "waiting";
                break;
            // Sets no badge kind: the loop above already chose "complete" if d.accessGranted
            // holds.
            case Access::Granted:
                access.detail = session ? text("Accès confirmé par le site Quillmere.",
                                               "Access confirmed by the Quillmere website.")
                                        : text("Accès de démonstration uniquement.", "Demo access only.");
                access.badge = text("Validé", "Granted");
                break;
            case Access::Rejected:
                access.detail = text("Consultez l'équipe pour connaître la suite.", "Contact the team for next steps.");
                access.badge = text("Refusée", "Rejected");
                access.badgeKind = "error";
                break;
            case Access::Revoked:
                access.detail =
                    text("Vos fichiers et réglages sont conservés.", "Your files and preferences are preserved.");
                access.badge = text("Accès retiré", "Access revoked");
                access.badgeKind = "error";
                break;
        }
    }
    // Only the detail changes here; the badge and button chosen by the switch remain.
    // guild_required is tested last, so its text wins over the one for an empty profile.
    if (session) {
        if (m_onboarding.profile().isEmpty())
            access.detail = text("Actualisez pour vérifier votre dossier.", "Refresh to verify your profile.");
        if (accessStatus() == "guild_required")
            access.detail = text("Rejoignez le Discord depuis votre dossier sur le site.",
                                 "Join Discord from your profile on the website.");
    }
    ui.historicalBadge->setText(text("Joueur historique de la bêta", "Historical Beta player"));
    ui.historicalBadge->setVisible(simulated && m_onboarding.localHistorical());

    // Row 4, character code.
    QuillmereHomeRowLook& code = looks[3];
    code.detail = d.accessGranted ? text("Aucun code à saisir pour jouer.", "No code entry needed to play.")
                                  : text("Disponible après admission.", "Available after admission.");
    // Seen only before access is granted, because showButton then puts the button in its place.
    code.badge = text("Masqué", "Hidden");
    if (d.accessGranted) {
        // The session is tested first, so a real account is offered its profile and the demo code
        // labels are kept for the simulation.
        showButton(4,
                   session                      ? text("Voir mon dossier", "View my profile")
                   : m_onboarding.codeVisible() ? text("Masquer mon code", "Hide my code")
                                                : text("Afficher mon code SGA", "Show my SGA code"),
                   false);
    }
    // The code and its help line share one condition and should change together; a session hides
    // both even if codeVisible() is still true.
    ui.codeRow->setVisible(d.accessGranted && !session && m_onboarding.codeVisible());
    ui.codeHelp->setText(
        text("Code fictif · ne permet aucune admission réelle", "Fictional code · grants no real admission"));
    ui.codeHelp->setVisible(!session && d.accessGranted && m_onboarding.codeVisible());
    ui.codeValue->setText(QString::fromLatin1(fictionalCode));
    ui.codeValue->setAccessibleName(text("Code fictif de démonstration", "Fictional demo code"));
    ui.copyCode->setText(text("Copier", "Copy"));

    // Row 5, installation; its button sits in the footer.
    QuillmereHomeRowLook& pack = looks[4];
    // Defaults for when no pack is known; the packKnown() branch below replaces both the detail
    // and the badge.
    pack.detail = m_onboarding.localMode()
                      ? text("Java et pack · simulation locale", "Java and pack · local simulation")
                      : text("Profil Tavro · contenu à vérifier", "Tavro profile · contents not verified");
    pack.badge = m_onboarding.localMode() ? text("Installé · simulation", "Installed · simulation")
                                          : text("Profil présent", "Profile present");
    // One button serves the whole life of the pack, so the order of tests matters: busy gives
    // "Cancel", ready gives "Update", an instance that is not ready gives "Verify / repair", and
    // no instance gives "Install". "Cancel" is emphasised only while the pack is not ready, so
    // cancelling an update stays discreet.
    if (m_onboarding.packKnown()) {
        if (d.packBusy)
            showButton(5, text("Annuler", "Cancel"), !d.packReady);
        else if (d.packReady)
            showButton(5, text("Mettre à jour", "Update"), false);
        else if (m_onboarding.instanceExists())
            showButton(5, text("Vérifier / réparer", "Verify / repair"), true);
        else
            showButton(5, text("Installer Quillmere", "Install Quillmere"), true);
        pack.detail = !m_onboarding.packVersion().isEmpty() ? "Quillmere " + m_onboarding.packVersion()
                                                            : text("Pack officiel du site", "Official website pack");
        pack.badge = d.packReady ? text("Pack vérifié", "Pack verified") : text("À préparer", "Not prepared");
    } else if (!d.packReady && !(m_onboarding.instanceExists() && !m_onboarding.localMode())) {
        // Besides step 5, the button stands out at step 3 once an application exists, since the
        // game can be prepared during the wait. With access Pending it is primary; with None the
        // emphasis stays on the access row.
        const bool primary = d.step == 5 || (d.step == 3 && d.access != Access::None);
        showButton(5,
                   d.packBusy ? text("Simulation en cours", "Simulation in progress")
                              : text("Installer Quillmere", "Install Quillmere"),
                   primary);
    }
    // While busy, a known pack keeps its button enabled because it then reads "Cancel"; the
    // simulation has nothing to cancel, so its button is disabled.
    if (pack.buttonShown)
        pack.enabled = !d.packBusy || m_onboarding.packKnown();
    // A running game holds the pack still; the side-bar button, when there is one, takes over installing.
    if (m_onboarding.gameBusy())
        pack.enabled = false;
    // Has to come after the showButton calls for row 5, which would set the flag to true again.
    // The hidden button still receives its label and state below.
    if (m_ui->connectionButton)
        pack.buttonShown = false;

    // The one place where looks reach the row widgets; a change to a look made after this loop
    // would have no effect.
    for (int n = 1; n <= 5; ++n) {
        const QuillmereHomeRowLook& look = looks[n - 1];
        QuillmereHomeStepRow& row = ui.rows[n - 1];
        row.title->setText(text(quillmereHomeStepTitles[n - 1]));
        row.detail->setText(look.detail);
        // Written even when empty, which clears a tooltip left by an earlier refresh.
        row.detail->setToolTip(look.detailTip);
        row.badge->setText(look.badge);
        row.badge->setVisible(look.badgeShown);
        setStyleProperty(row.frame, "active", n == d.step);
        setStyleProperty(row.frame, "waiting", look.waiting);
        setStyleProperty(row.number, "kind", QString::fromLatin1(look.numberKind));
        setStyleProperty(row.badge, "kind", QString::fromLatin1(look.badgeKind));
        row.button->setText(look.buttonText.isEmpty() ? row.button->text() : look.buttonText);
        row.button->setToolTip(look.buttonTip);
        row.button->setEnabled(look.enabled);
        setStyleProperty(row.button, "primary", look.primary);
        row.button->setVisible(look.buttonShown);
    }
}

// Writes only the subtitle, so it can run alone to move the time forward without rebuilding the
// rows.
void QuillmereHome::refreshClock()
{
    // Outside the Dashboard the same label holds the step's subtitle, which must not be
    // overwritten.
    if (m_onboarding.view() != View::Dashboard)
        return;
    // A clock function set in m_timing replaces the system time, so the displayed moment can be
    // controlled.
    const QDateTime now = m_timing.clock ? m_timing.clock() : QDateTime::currentDateTime();
    // The locale follows the page's language and not the system's, so the day and month names
    // match the text around them.
    const QLocale locale(m_french ? QLocale(QLocale::French, QLocale::France)
                                  : QLocale(QLocale::English, QLocale::UnitedKingdom));
    // The day has no leading zero but the hour and minutes do, so five past nine on the 3rd gives
    // "3" and "09:05". The pattern is read as UTF-8 for the middle dot.
    QString shown = locale.toString(now, QString::fromUtf8("dddd d MMMM yyyy · HH:mm"));
    // French day names start in lower case, so "lundi" becomes "Lundi". The test protects
    // shown[0], which needs at least one character; an invalid date and time formats to an empty
    // string.
    if (!shown.isEmpty())
        shown[0] = shown[0].toUpper();
    m_ui->subtitle->setText(shown);
}
