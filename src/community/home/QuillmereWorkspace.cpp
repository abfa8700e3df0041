/*
 * Shows a set of pages in a stack, with a column of navigation buttons beside it and a title, a
 * home button and a save button above. Pages, buttons and frames are matched by page id, and
 * m_selected is the page that is open now. A checked button calls selectPage(), which applies and
 * closes the old page before it opens the new one; if the old page refuses, the selection stays.
 * setPages() has to run before further pages are appended, since it decides between grouped and
 * flat navigation. Showing, hiding or retiring pages goes through refreshContainer(), which finds
 * another page when the selected one is gone.
 */
#include "QuillmereWorkspace.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "community/site/ui/QuillmereAppearance.h"
#include "community/site/ui/QuillmereResources.h"
#include "community/site/ui/QuillmereSitePage.h"
#include "community/site/ui/QuillmereWordmark.h"
#include "tasks/Retirement.h"
#include "ui/framework/BasePage.h"

// The flat icon theme is compiled into the widget library, which is static.
static void registerWorkspaceIcons()
{
    // Q_INIT_RESOURCE has to be used outside any namespace, which is why this function sits above
    // the anonymous one. Without the call the linker may drop the icons, as nothing else refers to
    // them.
    Q_INIT_RESOURCE(themeicons);
}

namespace {
struct WorkspaceName
{
    const char* french;
    const char* english;
};

// Keyed by page id and built once, on the first call. An id that is absent, such as "map" or
// "wiki", is no error: name() then uses the page's own display name.
const QHash<QString, WorkspaceName>& workspaceNames()
{
    static const QHash<QString, WorkspaceName> names{
        {"home", {"Jouer", "Play"}},
        {"news", {"Actualités", "News"}},
        {"console", {"Journaux du jeu", "Game logs"}},
        {"version", {"Versions", "Versions"}},
        {"mods", {"Mods", "Mods"}},
        {"resourcepacks", {"Packs de ressources", "Resource packs"}},
        {"shaderpacks", {"Packs de shaders", "Shader packs"}},
        {"screenshots", {"Captures d'écran", "Screenshots"}},
        {"worlds", {"Mondes", "Worlds"}},
        {"servers", {"Serveurs", "Servers"}},
        {"settings", {"Réglages du jeu", "Game settings"}},
        {"notes", {"Notes", "Notes"}},
        {"logs", {"Autres journaux", "Other logs"}},
        {"Other-Logs", {"Autres journaux", "Other logs"}},
        {"launcher-settings", {"Général", "General"}},
        {"language-settings", {"Langue", "Language"}},
        {"appearance-settings", {"Apparence", "Appearance"}},
        {"java-settings", {"Java et mémoire", "Java and memory"}},
        {"minecraft-settings", {"Minecraft", "Minecraft"}},
        {"accounts", {"Comptes Microsoft", "Microsoft accounts"}},
        {"apis", {"Services de contenu", "Content services"}},
        {"external-tools", {"Outils externes", "External tools"}},
        {"proxy-settings", {"Réseau", "Network"}},
    };
    return names;
}

// The icon file is chosen by page id, and the two do not always share a name: "worlds" uses the
// minecraft file while "map" uses the worlds one. A page without an entry keeps the icon it
// supplies itself.
QIcon navigationIcon(BasePage* page)
{
    static const QHash<QString, QString> icons{
        {"home", "launch"},
        {"news", "news"},
        {"map", "worlds"},
        {"wiki", "notes"},
        {"console", "log"},
        {"version", "packages"},
        {"mods", "loadermods"},
        {"resourcepacks", "resourcepacks"},
        {"shaderpacks", "shaderpacks"},
        {"notes", "rename"},
        {"worlds", "minecraft"},
        {"servers", "server"},
        {"screenshots", "screenshots"},
        {"settings", "instance-settings"},
        {"logs", "log"},
        {"Other-Logs", "log"},
        {"launcher-settings", "settings"},
        {"language-settings", "language"},
        {"appearance-settings", "appearance"},
        {"java-settings", "java"},
        {"minecraft-settings", "minecraft"},
        {"accounts", "accounts"},
        {"apis", "packages"},
        {"external-tools", "externaltools"},
        {"proxy-settings", "proxy"},
    };
    const auto found = icons.constFind(page->id());
    if (found == icons.constEnd())
        return page->icon();
    return QIcon(QString(":/icons/flat/scalable/%1.svg").arg(*found));
}

// Four ids belong to the community group and every other id falls into the game group. The answer
// only has an effect when setPages() has created frames for the groups.
QString workspaceGroupOf(const QString& pageId)
{
    static const QStringList community{"home", "news", "map", "wiki"};
    return community.contains(pageId) ? QStringLiteral("community") : QStringLiteral("game");
}

// Colours are written as @names and the sheet goes through QuillmereAppearance::apply(), so do not
// set it directly. Several rules test the dynamic properties nav, navGroup, progress and
// playReady; changing one of them on a styled button needs a re-polish, as setPlayReady() does.
// The hover rule for a ready #nav-home makes the background transparent so that the rainbow
// painted beneath stays visible. Its second id lets it win over the group's hover and checked
// backgrounds.
const char* const workspaceSheet = R"(
#quillmereWorkspace, #quillmereWorkspace QWidget { background: @surface; color: @text; font-size: 13px; }
#quillmereWorkspace QLabel { background: transparent; border: none; }
#quillmereWorkspace QLabel#workspaceTitle { font-size: 23px; font-weight: 600; }
#quillmereWorkspace QLabel#workspaceFeedback { color: @errorText; }
#quillmereWorkspace QPushButton, #quillmereWorkspace QToolButton { border: 1px solid @border; border-radius: 4px; padding: 5px 10px; background: @panel; }
#quillmereWorkspace QPushButton:hover, #quillmereWorkspace QToolButton:hover { background: @hover; }
#quillmereWorkspace QPushButton:focus { border: 2px solid @link; }
#quillmereWorkspace QPushButton:disabled, #quillmereWorkspace QToolButton:disabled { color: @disabledText; background: @disabledPanel; }
#quillmereWorkspace QPushButton[nav="true"] { border: none; text-align: left; background: transparent; min-height: 23px; }
#quillmereWorkspace QPushButton[nav="true"]:checked { color: @greenText; background: @greenPanel; font-weight: 600; }
#quillmereWorkspace QFrame[navGroup] { border: 1px solid @border; border-radius: 7px; }
#quillmereWorkspace QFrame[navGroup="community"] { border-color: @navCommunityBorder; }
#quillmereWorkspace QPushButton[navGroup] { border: 1px solid transparent; border-radius: 4px; min-height: 21px; padding: 4px 8px; }
#quillmereWorkspace QPushButton[navGroup]:focus { border-color: @link; }
#quillmereWorkspace QPushButton[navGroup="community"]:checked, #quillmereWorkspace QPushButton[navGroup="game"]:checked { background: @panel; color: @text; }
#quillmereWorkspace QPushButton[navGroup="community"]:hover { background: @selected; }
#quillmereWorkspace QPushButton[navGroup="game"]:hover { background: @navGameHover; }
#quillmereWorkspace QPushButton#nav-home[playReady="true"]:hover { background: transparent; }
#quillmereWorkspace QPushButton#nav-home[playReady="false"] { background: @disabledPanel; color: @muted; }
#quillmereWorkspace QPushButton[progress="complete"] { background: @greenPanel; color: @greenText; font-weight: 600; }
#quillmereWorkspace QPushButton[progress="complete"]:hover { background: @navGreenHover; }
#quillmereWorkspace QPushButton[navGroup="connection"] { text-align: left; border-radius: 7px; padding: 6px 12px; }
#quillmereWorkspace QPushButton[navGroup="connection"][progress="complete"], #quillmereWorkspace QPushButton[navGroup="connection"][progress="update"] { text-align: center; }
#quillmereWorkspace QPushButton[navGroup="connection"]::menu-indicator { image: none; width: 0px; }
#quillmereWorkspace QPushButton[progress="complete"] { border-color: @navGreenBorder; }
#quillmereWorkspace QPushButton[progress="start"] { border-color: @navErrorBorder; }
#quillmereWorkspace QPushButton[progress="partial"], #quillmereWorkspace QPushButton[progress="update"] { border-color: @navPendingBorder; }
#quillmereWorkspace QPushButton[progress="start"] { background: @errorPanel; color: @errorText; font-weight: 600; }
#quillmereWorkspace QPushButton[progress="start"]:hover { background: @navErrorHover; }
#quillmereWorkspace QPushButton[progress="partial"], #quillmereWorkspace QPushButton[progress="update"] { background: @alertRow; color: @alertText; font-weight: 600; }
#quillmereWorkspace QPushButton[progress="partial"]:hover, #quillmereWorkspace QPushButton[progress="update"]:hover { background: @alertPanel; }
#quillmereWorkspace QPushButton[navGroup]:disabled { color: @disabledText; }
#quillmereWorkspace QPushButton[navGroup="connection"]:focus { border-color: @link; }
#quillmereWorkspace QLineEdit, #quillmereWorkspace QTextEdit, #quillmereWorkspace QPlainTextEdit, #quillmereWorkspace QComboBox, #quillmereWorkspace QSpinBox { border: 1px solid @border; border-radius: 4px; padding: 4px; background: @surface; color: @text; }
#quillmereWorkspace QTreeView, #quillmereWorkspace QListView, #quillmereWorkspace QTableView { background: @surface; alternate-background-color: @panel; border: 1px solid @border; selection-background-color: @selected; selection-color: @text; }
#quillmereWorkspace QHeaderView::section { background: @panel; color: @muted; border: none; border-bottom: 1px solid @border; padding: 5px; }
#quillmereWorkspace QScrollArea { border: none; }
#quillmereWorkspace QGroupBox { border: 1px solid @border; border-radius: 4px; margin-top: 12px; padding-top: 12px; }
#quillmereWorkspace QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; }
)";

// The Play entry: a slow rainbow runs under it while the player is ready and points at it.
class PlayPageButton final : public QPushButton
{
public:
    PlayPageButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
    {
        // One turn of the colour wheel takes 4.2 seconds and repeats until stopped; halfway, at
        // 2.1 seconds, the hue is 180. Hue 360 is the same colour as 0, so the loop shows no jump.
        m_rainbow.setDuration(4200);
        m_rainbow.setStartValue(0);
        m_rainbow.setEndValue(360);
        m_rainbow.setLoopCount(-1);
        QObject::connect(&m_rainbow, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

    // The single place that may start the animation. All four conditions have to hold, otherwise
    // it stops, so that an endless animation does not keep repainting a button that is hidden,
    // disabled or not ready. The final update() removes the last coloured frame after a stop.
    void updateRainbow(bool hovered)
    {
        if (hovered && isVisible() && isEnabled() && property("playReady").toBool()) {
            if (m_rainbow.state() != QAbstractAnimation::Running)
                m_rainbow.start();
        } else {
            m_rainbow.stop();
        }
        update();
    }

protected:
    bool event(QEvent* e) override
    {
        // These events are only observed; each one still goes on to QPushButton, which needs them
        // for its own hover and enabled looks.
        switch (e->type()) {
            case QEvent::Enter:
                updateRainbow(true);
                break;
            case QEvent::Leave:
            case QEvent::Hide:
                m_rainbow.stop();
                update();
                break;
            case QEvent::EnabledChange:
                // A button that becomes enabled under a resting pointer gets no new Enter event,
                // so the pointer is checked here.
                updateRainbow(underMouse());
                break;
            default:
                break;
        }
        return QPushButton::event(e);
    }

    void paintEvent(QPaintEvent* e) override
    {
        if (m_rainbow.state() == QAbstractAnimation::Running) {
            const int hue = m_rainbow.currentValue().toInt();
            // The theme counts as dark when the application's window colour is darker than its
            // text colour. The lightness follows from that, so the button text stays readable over
            // the gradient.
            const QPalette palette = QApplication::palette();
            const bool dark =
                palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
            const int lightness = dark ? 63 : 217;
            QLinearGradient gradient(1, 1, width() - 1, 1);
            // Hues have to stay within 0 to 359, and the animation can deliver 360. The right end
            // runs 72 degrees ahead: with a hue of 300 it is 372 % 360 = 12.
            gradient.setColorAt(0, QColor::fromHsl(hue % 360, 186, lightness, 255));
            gradient.setColorAt(1, QColor::fromHsl((hue + 72) % 360, 186, lightness, 255));
            // The painter has to end with this block, because QPushButton::paintEvent() opens its
            // own on the same widget and only one may be active at a time. Painting first also
            // puts the rainbow under the icon and text.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(gradient);
            painter.drawRoundedRect(QRectF(1, 1, width() - 2, height() - 2), 4, 4, Qt::AbsoluteSize);
        }
        QPushButton::paintEvent(e);
    }

private:
    QVariantAnimation m_rainbow;
};
}  // namespace

QuillmereWorkspace::QuillmereWorkspace(QWidget* parent, bool showWordmark)
    : QWidget(parent)
    , m_buttonGroup(new QButtonGroup(this))
    , m_pageStack(new QStackedWidget(this))
    , m_title(new QLabel(this))
    , m_feedback(new QLabel(this))
    , m_header(new QWidget(this))
    , m_homeButton(new QPushButton(this))
    , m_saveButton(new QPushButton(this))
    , m_showWordmark(showWordmark)
{
    // Both resource sets are registered before any widget is filled, since the wordmark and the
    // navigation icons are created later.
    Quillmere::registerResources();
    registerWorkspaceIcons();
    setObjectName("quillmereWorkspace");
    new QuillmereAppearance::PaletteWatcher(this, [this] { applyAppearance(); });

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(22, m_showWordmark ? 18 : 6, 22, 18);
    outer->setSpacing(6);

    auto* left = new QVBoxLayout;
    if (m_showWordmark) {
        auto* wordmark = new QuillmereWordmark(this, 200);
        wordmark->setObjectName("workspaceWordmark");
        left->addWidget(wordmark, 0, Qt::AlignLeft | Qt::AlignTop);
    }
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFixedWidth(210);
    // The column only scrolls down; a long entry such as the cancel of a sign-in is cut, never scrolled to.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* column = new QWidget(scroll);
    m_navLayout = new QVBoxLayout(column);
    m_navLayout->setContentsMargins(0, 10, 10, 0);
    m_navLayout->setSpacing(2);
    // The stretch remains the last item and pushes the entries up. Later insertions therefore use
    // count() - 1: with two frames and the stretch, count() is 3 and the next entry goes in at
    // index 2.
    m_navLayout->addStretch();
    scroll->setWidget(column);
    left->addWidget(scroll, 1);
    outer->addLayout(left, 0);

    auto* right = new QVBoxLayout;
    m_title->setObjectName("workspaceTitle");
    m_feedback->setObjectName("workspaceFeedback");
    m_homeButton->setObjectName("workspaceHome");
    m_saveButton->setObjectName("workspaceSave");
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(m_title);
    header->addStretch();
    header->addWidget(m_homeButton);
    header->addWidget(m_saveButton);
    right->addWidget(m_header);
    m_feedback->setWordWrap(true);
    m_feedback->hide();
    right->addWidget(m_feedback);
    right->addWidget(m_pageStack, 1);
    outer->addLayout(right, 1);

    connect(m_homeButton, &QPushButton::clicked, this, [this] { requestClose(); });
    // Saving stays on the current page; only the home button, through requestClose(), also asks to
    // leave.
    connect(m_saveButton, &QPushButton::clicked, this, [this] {
        if (saveAll())
            emit settingsApplied();
    });
    // Gives the two header buttons their text and sets the toolbar's first state while there are
    // no pages yet. French applies until setFrench() is called again.
    setFrench(true);
}

// Child widgets are destroyed only after this body, in the QWidget destructor, so a selected page
// that lives in the stack can still be told that it is closed. apply() is not called here; saving
// has to happen earlier, through saveAll() or requestClose().
QuillmereWorkspace::~QuillmereWorkspace()
{
    if (m_selected) {
        m_selected->isOpened = false;
        m_selected->closedImpl();
    }
}

void QuillmereWorkspace::applyAppearance()
{
    QuillmereAppearance::apply(this,
                               QString::fromUtf8(workspaceSheet) + QLatin1String(QuillmereAppearance::scrollBarSheet));
}

// Outside settings mode this creates the two frames, community above game, that appendPages()
// looks up, so the frames have to come first. In settings mode no frame exists and the buttons go
// straight into the column. Meant to be called once: another call outside settings mode would add
// a second pair of frames.
void QuillmereWorkspace::setPages(const QList<BasePage*>& pages, bool settingsMode)
{
    m_settingsMode = settingsMode;
    if (!settingsMode) {
        m_navLayout->setSpacing(10);
        QWidget* column = m_navLayout->parentWidget();
        for (const QString& group : {QStringLiteral("community"), QStringLiteral("game")}) {
            auto* frame = new QFrame(column);
            frame->setObjectName(group + "Group");
            frame->setProperty("navGroup", group);
            auto* layout = new QVBoxLayout(frame);
            layout->setContentsMargins(4, 4, 4, 4);
            layout->setSpacing(1);
            m_groupLayouts.insert(group, layout);
            m_navLayout->insertWidget(m_navLayout->count() - 1, frame);
        }
    }
    appendPages(pages);
}

QWidget* QuillmereWorkspace::pageParent() const
{
    return m_pageStack;
}

// Adds a page without letting its layout react while the stack is not on screen: a disabled layout
// acts as if it did not exist, so the insertion causes no arranging of the page's children. When
// the stack is visible the layout is left alone, because the page may have to be arranged at once.
void QuillmereWorkspace::addToStack(QStackedWidget* stack, QWidget* page)
{
    // A page without a layout, or one whose layout was already disabled, is simply added. Only a
    // layout that was enabled on entry is enabled again.
    QLayout* layout = stack->isVisible() ? nullptr : page->layout();
    const bool enabled = layout && layout->isEnabled();
    if (enabled)
        layout->setEnabled(false);
    stack->addWidget(page);
    if (enabled)
        layout->setEnabled(true);
}

void QuillmereWorkspace::appendPages(const QList<BasePage*>& pages)
{
    for (BasePage* page : pages) {
        const QString id = page->id();
        // Ids are the key for buttons, names and selection, so the first page with an id wins and
        // a later one is left out entirely.
        if (getPage(id))
            continue;
        m_pages.append(page);
        page->setParentContainer(this);
        // A page that is not a widget still gets a button and can be selected, but the stack does
        // not change for it.
        if (auto* widget = dynamic_cast<QWidget*>(page))
            addToStack(m_pageStack, widget);

        // setPlayReady() casts the "home" button to PlayPageButton without a check, so this id
        // must keep that class.
        QPushButton* button = id == "home" ? new PlayPageButton(name(page), this) : new QPushButton(name(page), this);
        button->setObjectName("nav-" + id);
        button->setIcon(navigationIcon(page));
        button->setIconSize(QSize(16, 16));
        button->setProperty("nav", true);
        button->setCheckable(true);
        // The group is exclusive, so checking one button unchecks the previous one.
        m_buttonGroup->addButton(button);
        m_navButtons.insert(id, button);
        const QString group = workspaceGroupOf(id);
        // The lookup gives null when setPages() made no frames; the button then goes into the flat
        // column, above the stretch.
        if (QVBoxLayout* layout = m_groupLayouts.value(group)) {
            button->setProperty("navGroup", group);
            layout->addWidget(button);
        } else {
            m_navLayout->insertWidget(m_navLayout->count() - 1, button);
        }
        // Listening to toggled makes the selection follow the checked state, whether a click or
        // code changed it. The lambda keeps the id, not the page, so selectPage() looks the page
        // up afresh. Unchecking needs no action.
        connect(button, &QPushButton::toggled, this, [this, id](bool checked) {
            if (checked)
                selectPage(id);
        });
        // A page may report a suffix at any time, but only the selected page may change the title.
        // The callback holds the page pointer, so retirePages() clears it.
        page->updateHeaderExtra = [this, page](const QString&, const QString& suffix) {
            if (page == m_selected)
                updateTitle(name(page) + suffix);
        };
    }
    // Selects the first displayable page if none is selected yet, and shows a frame that has just
    // received its first button. The language call after it reaches the new site pages too.
    refreshContainer();
    setFrench(m_french);
}

// Takes pages out for good; one that this workspace does not hold is skipped. A selected page is
// closed without apply(), so its edits are not saved here. The page's id is read before its widget
// is retired, as the page may be that widget.
void QuillmereWorkspace::retirePages(const QList<BasePage*>& pages)
{
    for (BasePage* page : pages) {
        if (!m_pages.removeOne(page))
            continue;
        m_openedPages.remove(page);
        page->updateHeaderExtra = {};
        if (page == m_selected) {
            page->isOpened = false;
            page->closedImpl();
            // Cleared so that refreshContainer() picks a new page, and so that selectPage() does
            // not apply or close the retired one again.
            m_selected = nullptr;
        }
        if (QPushButton* button = m_navButtons.take(page->id())) {
            m_buttonGroup->removeButton(button);
            // Hidden straight away because refreshContainer() below counts the buttons that are
            // not hidden, and this one must not keep its frame on show.
            button->hide();
            Retirement::retire(button);
        }
        if (auto* widget = dynamic_cast<QWidget*>(page)) {
            m_pageStack->removeWidget(widget);
            widget->hide();
            Retirement::retire(widget);
        }
    }
    refreshContainer();
    // Needed even after the refresh: if no page is left to select, selectPage() does not run, yet
    // the loss of the "home" page changes which header buttons appear.
    updateToolbar();
}

// Places the button above the groups and makes it a child of the column. It does not enter
// m_navButtons, so page selection, setGameBusy() and refreshContainer() leave it alone. The
// property is set first so that the sheet's connection rules already match when the button joins
// the styled column.
void QuillmereWorkspace::setConnectionButton(QPushButton* button)
{
    button->setProperty("navGroup", "connection");
    button->setParent(m_navLayout->parentWidget());
    m_navLayout->insertWidget(0, button);
}

// Does nothing until the "home" page has been appended, and does not remember the value, so it has
// to be called after that.
void QuillmereWorkspace::setPlayReady(bool ready)
{
    auto* button = static_cast<PlayPageButton*>(m_navButtons.value("home"));
    if (!button)
        return;
    // An unset property would also read as false. Without the validity test a first call with
    // false would return early, and the playReady="false" rule would not take effect.
    const QVariant current = button->property("playReady");
    if (current.isValid() && current.toBool() == ready)
        return;
    button->setProperty("playReady", ready);
    // Qt does not re-evaluate property selectors by itself, so the button is polished again. The
    // rainbow is then checked too, since readiness can change while the pointer rests on the
    // button.
    button->style()->unpolish(button);
    button->style()->polish(button);
    button->updateRainbow(button->underMouse());
}

// A busy pack closes every page outside alwaysOpen. A running game alone also leaves the
// openWhilePlaying pages usable: "logs" stays enabled and "mods" does not, but with both flags set
// "logs" is closed as well. Pages in alwaysOpen are skipped, so their enabled state is not
// touched. Saving needs both flags to be false.
void QuillmereWorkspace::setGameBusy(bool packBusy, bool gameRunning)
{
    m_saveButton->setEnabled(!packBusy && !gameRunning);
    static const QStringList alwaysOpen{"home", "news", "setup"};
    static const QStringList openWhilePlaying{"console", "logs", "screenshots"};
    for (BasePage* page : std::as_const(m_pages)) {
        const QString id = page->id();
        if (alwaysOpen.contains(id))
            continue;
        const bool enabled = !packBusy && (!gameRunning || openWhilePlaying.contains(id));
        if (auto* widget = dynamic_cast<QWidget*>(page))
            widget->setEnabled(enabled);
        if (QPushButton* button = m_navButtons.value(id))
            button->setEnabled(enabled);
    }
}

void QuillmereWorkspace::setFrench(bool french)
{
    m_french = french;
    m_homeButton->setText(french ? QString("Accueil") : QString("Home"));
    m_saveButton->setText(french ? QString("Enregistrer") : QString("Save"));
    for (BasePage* page : std::as_const(m_pages)) {
        // The site page learns its language before name() is asked, because a page missing from
        // the name table answers with its own display name.
        if (auto* site = dynamic_cast<QuillmereSitePage*>(page))
            site->setFrench(french);
        if (QPushButton* button = m_navButtons.value(page->id()))
            button->setText(name(page));
    }
    if (m_selected)
        updateTitle(name(m_selected));
    updateToolbar();
}

QString QuillmereWorkspace::name(BasePage* page) const
{
    const auto found = workspaceNames().constFind(page->id());
    if (found == workspaceNames().constEnd())
        return page->displayName();
    return QString::fromUtf8(m_french ? found->french : found->english);
}

QString QuillmereWorkspace::currentTitle() const
{
    return m_title->text();
}

// Applies the pages that have been opened at least once; one that was never shown has nothing the
// user could have changed. It stops at the first refusal, so pages earlier in the list have
// already been applied when it returns false.
bool QuillmereWorkspace::saveAll()
{
    for (BasePage* page : std::as_const(m_pages)) {
        if (!m_openedPages.contains(page) || page->apply())
            continue;
        // Has to come before the message is set, because a successful selectPage() clears and
        // hides the feedback line.
        selectPage(page->id());
        m_feedback->setText(m_french ? QString("Vérifiez les réglages de cette page.")
                                     : QString("Check the settings on this page."));
        m_feedback->show();
        return false;
    }
    m_feedback->clear();
    m_feedback->hide();
    return true;
}

// Returns false for an unknown or undisplayed page and when the current page refuses to be
// applied; in these cases the selection does not change. Asking for the selected page succeeds
// without applying it again.
bool QuillmereWorkspace::selectPage(QString pageId)
{
    BasePage* page = getPage(pageId);
    if (!page || !page->shouldDisplay())
        return false;
    if (page == m_selected)
        return true;
    if (m_selected) {
        if (!m_selected->apply()) {
            // The page that refused stays; its button is checked again.
            const QSignalBlocker blocker(m_buttonGroup);
            // After a click the requested button is already checked when this runs, so the buttons
            // have to be put back. Signals are blocked so that this does not call selectPage()
            // again through toggled.
            if (QPushButton* requested = m_navButtons.value(pageId)) {
                const QSignalBlocker requestedBlocker(requested);
                requested->setChecked(false);
            }
            if (QPushButton* current = m_navButtons.value(m_selected->id())) {
                const QSignalBlocker currentBlocker(current);
                current->setChecked(true);
            }
            return false;
        }
        m_selected->isOpened = false;
        m_selected->closedImpl();
    }
    m_selected = page;
    // From now on saveAll() applies this page too, even after the user has moved on to another
    // one.
    m_openedPages.insert(page);
    if (auto* widget = dynamic_cast<QWidget*>(page))
        m_pageStack->setCurrentWidget(widget);
    // A call from code has not touched the buttons, so each one is set from the id. Blocking the
    // signals keeps this from starting another selection.
    for (auto it = m_navButtons.cbegin(); it != m_navButtons.cend(); ++it) {
        const QSignalBlocker blocker(it.value());
        it.value()->setChecked(it.key() == pageId);
    }
    updateTitle(name(page));
    updateToolbar();
    m_feedback->clear();
    m_feedback->hide();
    // Opening comes last: the page is then already selected and its plain title set, so a suffix
    // it reports from openedImpl() is accepted and not overwritten.
    page->isOpened = true;
    page->openedImpl();
    return true;
}

// Also finds pages that are currently not displayed, and returns null for an unknown id.
// appendPages() uses that to detect duplicates and selectPage() to refuse.
BasePage* QuillmereWorkspace::getPage(QString pageId)
{
    for (BasePage* page : std::as_const(m_pages))
        if (page->id() == pageId)
            return page;
    return nullptr;
}

// Asks every page again whether it wants to be displayed, then brings buttons, frames and
// selection in line. Call it when an answer from shouldDisplay() may have changed.
void QuillmereWorkspace::refreshContainer()
{
    BasePage* firstShown = nullptr;
    for (BasePage* page : std::as_const(m_pages)) {
        const bool shown = page->shouldDisplay();
        if (QPushButton* button = m_navButtons.value(page->id()))
            button->setVisible(shown);
        if (shown && !firstShown)
            firstShown = page;
    }
    for (QVBoxLayout* layout : std::as_const(m_groupLayouts)) {
        bool any = false;
        // isHidden() reports the button's own flag, while isVisible() is false whenever a parent
        // is not shown. With the latter, a frame hidden once would count as empty from then on and
        // never return.
        for (int i = 0; i < layout->count(); ++i)
            if (QWidget* widget = layout->itemAt(i)->widget(); widget && !widget->isHidden())
                any = true;
        layout->parentWidget()->setVisible(any);
    }
    // A selected page that is no longer displayed is replaced by the first one that is. If it
    // refuses to be applied, selectPage() leaves it selected.
    if ((!m_selected || !m_selected->shouldDisplay()) && firstShown)
        selectPage(firstShown->id());
}

// A page that refuses to save keeps the workspace open, with that refusal shown. In settings mode
// listeners hear of the applied settings before the request to go home.
bool QuillmereWorkspace::requestClose()
{
    if (!saveAll())
        return false;
    if (m_settingsMode)
        emit settingsApplied();
    emit homeRequested();
    return true;
}

// titleChanged is sent only for a real change, so a language switch or refresh that gives the same
// text stays silent.
void QuillmereWorkspace::updateTitle(const QString& title)
{
    if (title == m_title->text())
        return;
    m_title->setText(title);
    emit titleChanged();
}

void QuillmereWorkspace::updateToolbar()
{
    const QString id = m_selected ? m_selected->id() : QString();
    // The "home" and "setup" pages appear without any header. With no page selected the id is
    // empty, which counts as an ordinary page.
    const bool front = id == "home" || id == "setup";
    m_title->setVisible(m_showWordmark && !front);
    bool hostsHome = false;
    // The home button is needed only where the navigation offers no "home" entry, or in settings
    // mode, where it is the way out.
    for (BasePage* page : std::as_const(m_pages))
        hostsHome = hostsHome || page->id() == "home";
    m_homeButton->setVisible(m_settingsMode || !hostsHome);
    static const QStringList unsaved{"news", "map", "wiki"};
    m_saveButton->setVisible(!front && !unsaved.contains(id));
    // Again the widgets' own flags are read: inside a hidden header isVisible() would be false for
    // all three, and the header could not come back. For example, "news" without a wordmark but
    // with a "home" page hides title, home and save, so the whole row goes and leaves its space to
    // the page.
    m_header->setVisible(!front && (!m_title->isHidden() || !m_homeButton->isHidden() || !m_saveButton->isHidden()));
}
