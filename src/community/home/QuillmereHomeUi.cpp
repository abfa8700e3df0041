/*
 * Builds the widget tree of the home and holds its style sheet. buildUi() fills the Ui struct from
 * top to bottom (header, titles, preview bar, a stack of three pages, tools, code bar, footer) and
 * connects the controls last. Two parts can come later: attachContent() puts a surface made
 * without a parent into the page, and buildCommunityCards() fills the community page, which starts
 * empty. Names and dynamic properties given to the widgets select the rules of the sheet that
 * applyAppearance() sets on the page, so both must change together.
 */
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTextDocument>
#include <QVBoxLayout>
#include <optional>

#include "QuillmereHome.h"
#include "QuillmereHomeUi.h"
#include "community/session/QuillmereSession.h"
#include "community/site/ui/QuillmereAppearance.h"
#include "community/site/ui/QuillmereFeed.h"
#include "community/site/ui/QuillmereWordmark.h"
#include "ui/util/AfterFirstPaint.h"

namespace {
// The look of the home, one rule a line, keyed on the object names and properties the page sets.
const char* const quillmereHomeSheet =
    "QWidget#quillmereHome, #quillmereHome QWidget#surface { background: @surface; color: @text; }\n"
    "#quillmereHome { font-family: \"SF Pro Text\", \"Segoe UI\", sans-serif; font-size: 14px; }\n"
    "#quillmereHome QLabel { color: @text; border: none; background: transparent; }\n"
    "#quillmereHome QLabel#heading { font-size: 21px; font-weight: 700; }\n"
    "#quillmereHome QLabel#heading[dashboard=\"true\"] { font-size: 23px; font-weight: 600; }\n"
    "#quillmereHome QLabel#eyebrow { font-size: 14px; font-weight: 600; color: @muted; }\n"
    "#quillmereHome QLabel#subtitle { font-size: 13px; color: @muted; }\n"
    "#quillmereHome QLabel[communityTitle=\"true\"] { font-size: 14px; font-weight: 600; color: @muted; }\n"
    "#quillmereHome QLabel[muted=\"true\"] { color: @muted; font-size: 12px; }\n"
    "#quillmereHome QFrame#header { border: none; border-bottom: 1px solid @border; }\n"
    "#quillmereHome QFrame#footer { border: none; border-top: 1px solid @border; }\n"
    "#quillmereHome QFrame[communityCard=\"true\"] { border: 1px solid @border; border-radius: 4px; background: "
    "@panel; }\n"
    "#quillmereHome QFrame[communityCard=\"true\"] QWidget { background: transparent; }\n"
    "#quillmereHome QFrame#steps { border: 1px solid @border; border-radius: 6px; background: @surface; }\n"
    "#quillmereHome QFrame[stepRow=\"true\"] { border: none; border-bottom: 1px solid @border; background: "
    "transparent; }\n"
    "#quillmereHome QFrame[active=\"true\"] { background: @panel; }\n"
    "#quillmereHome QFrame[waiting=\"true\"] { background: @alertRow; }\n"
    "#quillmereHome QLabel[rowTitle=\"true\"] { font-size: 14px; font-weight: 600; }\n"
    "#quillmereHome QLabel[number=\"true\"] { border: 1px solid @controlBorder; border-radius: 14px; color: @muted; "
    "font-size: 14px; font-weight: 600; }\n"
    "#quillmereHome QLabel[number=\"true\"][kind=\"complete\"] { border-color: @greenText; color: @greenText; }\n"
    "#quillmereHome QLabel[number=\"true\"][kind=\"current\"] { background: @greenButton; border-color: "
    "@greenButton; color: white; }\n"
    "#quillmereHome QLabel[number=\"true\"][kind=\"waiting\"] { border-color: @alertText; color: @alertText; }\n"
    "#quillmereHome QLabel[badge=\"true\"] { padding: 4px 8px; border: 1px solid @border; border-radius: 4px; "
    "font-size: 12px; }\n"
    "#quillmereHome QLabel[badge=\"true\"][kind=\"complete\"] { background: @greenPanel; border-color: "
    "@greenPanel; color: @greenText; }\n"
    "#quillmereHome QLabel[badge=\"true\"][kind=\"waiting\"] { background: @alertPanel; border-color: "
    "@alertPanel; color: @alertText; }\n"
    "#quillmereHome QLabel[badge=\"true\"][kind=\"error\"] { background: @errorPanel; border-color: @errorPanel; "
    "color: @errorText; }\n"
    "#quillmereHome QPushButton { color: @text; background: @panel; border: 1px solid @border; border-radius: "
    "5px; padding: 5px 14px; font-size: 13px; font-weight: 500; }\n"
    "#quillmereHome QPushButton:hover { background: @hover; border-color: @controlBorder; }\n"
    "#quillmereHome QPushButton:focus { border: 2px solid @link; }\n"
    "#quillmereHome QPushButton[primary=\"true\"] { background: @greenButton; color: white; border-color: "
    "@greenButton; font-weight: 600; }\n"
    "#quillmereHome QPushButton[primary=\"true\"]:hover { background: @greenButtonHover; }\n"
    "#quillmereHome QPushButton:disabled { background: @disabledPanel; color: @disabledText; border-color: "
    "@disabledPanel; }\n"
    "#quillmereHome QPushButton#play { border-top-right-radius: 0; border-bottom-right-radius: 0; }\n"
    "#quillmereHome QPushButton#playModes { border-top-left-radius: 0; border-bottom-left-radius: 0; padding: 0; "
    "}\n"
    "#quillmereHome QPushButton#playModes::menu-indicator { image: none; }\n"
    "#quillmereHome QPushButton[link=\"true\"] { color: @link; background: transparent; border: none; padding: "
    "3px; font-weight: 400; text-align: left; }\n"
    "#quillmereHome QPushButton[link=\"true\"]:focus { border: 1px solid @link; }\n"
    "#quillmereHome QComboBox { background: @surface; color: @text; border: 1px solid @border; border-radius: "
    "4px; padding: 5px 10px; min-height: 22px; }\n"
    "#quillmereHome QProgressBar { border: 1px solid @border; border-radius: 3px; background: @surface; color: "
    "@text; text-align: center; }\n"
    "#quillmereHome QProgressBar::chunk { background: @greenPanel; }\n";

// One community card: the feed kind, its title in both languages and its place in the grid. `span`
// counts columns; each card is one row high.
struct QuillmereHomeCard
{
    const char* kind;
    const char* fr;
    const char* en;
    int row;
    int column;
    int span;
};

// The first card fills both columns of row 0 and the other two share row 1. The stretches set in
// buildCommunityCards() count on this grid of two rows by two columns, so a card in a third row or
// column would need its own.
constexpr QuillmereHomeCard quillmereHomeCards[] = {
    {"bulletin", "Intendance", "Stewardship", 0, 0, 2},
    {"article", "Gazette", "Gazette", 1, 0, 1},
    {"notice", "Tableau d’affichage", "Notice board", 1, 1, 1},
};

// Object names of the step buttons, read at index n - 1 for step n. The loop in buildUi() runs to
// 5, so the table needs an entry for each step, and their order is the order of the steps.
constexpr const char* quillmereHomeStepButtons[] = {"discord", "microsoft", "access", "codeToggle", "install"};

// Plain text is forced because a QLabel otherwise detects markup by itself, and a text holding
// tags would then be rendered instead of shown as written. Word wrap lets long texts grow
// downwards rather than widen the page.
QLabel* homeTextLabel(QWidget* parent, const QString& objectName)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The property is set before the label is first polished, so the sheet's muted rule applies
// without going through setStyleProperty().
QLabel* homeMutedLabel(QWidget* parent, const QString& objectName)
{
    QLabel* label = homeTextLabel(parent, objectName);
    label->setProperty("muted", true);
    return label;
}

// Makes a row without margins and hands its layout back through `layout`, so that the caller can
// fill it while the bar is shown or hidden as one widget. The parent owns the bar, and the bar
// owns the layout.
QWidget* homeBar(QWidget* parent, QHBoxLayout** layout)
{
    auto* bar = new QWidget(parent);
    *layout = new QHBoxLayout(bar);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    return bar;
}
}  // namespace

namespace QuillmereHomeStyle {
// The height of 34 is a default: step rows, links and the Play pair set their own afterwards. The
// object name matters to the sheet, which has rules for names such as play and playModes.
QPushButton* button(QWidget* parent, const QString& objectName)
{
    auto* made = new QPushButton(parent);
    made->setObjectName(objectName);
    made->setCursor(Qt::PointingHandCursor);
    made->setMinimumHeight(34);
    return made;
}

// Qt matches selectors such as [kind="complete"] when a widget is polished, not when a property
// changes, so a new value needs an unpolish and polish to show. The early return spares that cost
// when a refresh sets the value that is already there.
void setStyleProperty(QWidget* widget, const char* name, const QVariant& value)
{
    if (widget->property(name) == value)
        return;
    widget->setProperty(name, value);
    // A widget not polished yet reads the property when it is; polishing it now would only be done again.
    if (!widget->testAttribute(Qt::WA_WState_Polished))
        return;
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

// Tool tips detect markup by themselves. A text such as "<b>x</b>" is therefore escaped into rich
// text that displays the tags literally, while a text that does not look like markup is returned
// unchanged.
QString plainToolTip(const QString& text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}
}  // namespace QuillmereHomeStyle

// Needs m_ui to exist and must run once, since it gives the page its layout. Widgets are made
// under their final parent where possible, which gives them their owner; texts that depend on the
// language are mostly left unset here.
void QuillmereHome::buildUi(Content content)
{
    Ui& ui = *m_ui;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Made apart from the page, the content's widgets are made and refreshed without the page's style sheet, and
    // the page's first show neither polishes nor lays them out; they take the sheet when they are attached.
    const bool now = content == Content::Now;
    ui.surface = new QWidget(now ? this : nullptr);
    ui.surface->setObjectName("surface");
    if (now)
        outer->addWidget(ui.surface);
    else
        AfterFirstPaint::run(this, [this] { attachContent(); });
    // The content has the only stretch factor, so it takes the width up to its maximum of 960, and
    // the two empty stretches then share the rest and centre it. In a surface 1224 wide, the
    // margins leave 1200 and about 120 stays free on each side.
    ui.surfaceLayout = new QHBoxLayout(ui.surface);
    ui.surfaceLayout->setContentsMargins(12, 0, 12, 0);
    ui.surfaceLayout->addStretch();
    ui.content = new QWidget(ui.surface);
    ui.content->setMaximumWidth(960);
    ui.surfaceLayout->addWidget(ui.content, 1);
    ui.surfaceLayout->addStretch();
    auto* column = new QVBoxLayout(ui.content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    ui.header = new QFrame(ui.content);
    ui.header->setObjectName("header");
    auto* headerLayout = new QHBoxLayout(ui.header);
    headerLayout->setContentsMargins(0, 0, 0, 6);
    auto* wordmark = new QuillmereWordmark(ui.header, 180);
    wordmark->setObjectName("wordmark");
    headerLayout->addWidget(wordmark);
    headerLayout->addStretch();
    ui.serverStatus = homeMutedLabel(ui.header, "serverStatus");
    headerLayout->addWidget(ui.serverStatus);
    column->addWidget(ui.header);

    auto* homeHeader = new QFrame(ui.content);
    homeHeader->setObjectName("homeHeader");
    auto* homeHeaderLayout = new QVBoxLayout(homeHeader);
    homeHeaderLayout->setContentsMargins(0, 0, 0, 4);
    homeHeaderLayout->setSpacing(2);
    ui.eyebrow = homeTextLabel(homeHeader, "eyebrow");
    ui.heading = homeTextLabel(homeHeader, "heading");
    // Chooses between the two heading rules of the sheet. A plain setProperty() is enough, as the
    // label has not been polished yet.
    ui.heading->setProperty("dashboard", m_onboarding.view() == View::Dashboard);
    ui.subtitle = homeTextLabel(homeHeader, "subtitle");
    ui.feedback = homeMutedLabel(homeHeader, "feedback");
    // Two lines at most, so that a long message cannot push the steps down the page.
    ui.feedback->setMaximumHeight(2 * ui.feedback->fontMetrics().lineSpacing());
    ui.feedback->hide();
    for (QLabel* label : {ui.eyebrow, ui.heading, ui.subtitle, ui.feedback})
        homeHeaderLayout->addWidget(label);
    column->addWidget(homeHeader);

    QHBoxLayout* previewLayout = nullptr;
    ui.previewBar = homeBar(ui.content, &previewLayout);
    ui.previewNotice = homeMutedLabel(ui.previewBar, "previewNotice");
    previewLayout->addWidget(ui.previewNotice, 1);
    ui.scenarios = new QComboBox(ui.previewBar);
    ui.scenarios->setObjectName("scenarios");
    // Each scenario's entry holds its id both as text and as item data. This first entry has a
    // readable text and an empty id, so code that reads the choice must use the data and not the
    // text.
    ui.scenarios->addItem(QString::fromUtf8("Parcours courant"), QString());
    for (const QString& scenario : QuillmereOnboarding::scenarioIds())
        ui.scenarios->addItem(scenario, scenario);
    previewLayout->addWidget(ui.scenarios);
    ui.resetPreview = QuillmereHomeStyle::button(ui.previewBar, "resetPreview");
    ui.discordSessionConnect = QuillmereHomeStyle::button(ui.previewBar, "discordSessionConnect");
    ui.discordSessionRefresh = QuillmereHomeStyle::button(ui.previewBar, "discordSessionRefresh");
    for (QPushButton* item : {ui.resetPreview, ui.discordSessionConnect, ui.discordSessionRefresh})
        previewLayout->addWidget(item);
    column->addWidget(ui.previewBar);

    // The stack shows one page at a time: the steps, the community or the dashboard message, added
    // in that order. It has the column's only stretch, so it takes the spare height, and the bars
    // and footer below it stay outside the switch.
    ui.homeBody = new QStackedWidget(ui.content);
    ui.homeBody->setObjectName("homeBody");
    column->addWidget(ui.homeBody, 1);

    ui.inlineAccounts = new QWidget(ui.homeBody);
    ui.inlineAccounts->setObjectName("inlineAccounts");
    auto* inlineLayout = new QVBoxLayout(ui.inlineAccounts);
    inlineLayout->setContentsMargins(0, 0, 0, 0);
    inlineLayout->setSpacing(0);
    auto* steps = new QFrame(ui.inlineAccounts);
    steps->setObjectName("steps");
    auto* stepsLayout = new QVBoxLayout(steps);
    stepsLayout->setContentsMargins(1, 1, 1, 1);
    stepsLayout->setSpacing(0);
    inlineLayout->addWidget(steps);
    // Takes the spare height, so the rows keep their natural size at the top instead of spreading
    // over the page.
    inlineLayout->addStretch();
    ui.homeBody->addWidget(ui.inlineAccounts);

    // Steps count from 1 in object names and from 0 in arrays: step 3 uses ui.rows[2], the names
    // "step3" and "title3", and the button named "access". Every row has the same grid: number,
    // then title above detail, then badge or button.
    for (int n = 1; n <= 5; ++n) {
        QuillmereHomeStepRow& row = ui.rows[n - 1];
        row.frame = new QFrame(steps);
        row.frame->setObjectName(QString("step%1").arg(n));
        row.frame->setProperty("stepRow", true);
        auto* grid = new QGridLayout(row.frame);
        grid->setContentsMargins(12, 5, 12, 5);
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(2);
        row.number = homeTextLabel(row.frame, QString("number%1").arg(n));
        row.number->setText(QString::number(n));
        row.number->setProperty("number", true);
        row.number->setFixedSize(28, 28);
        row.number->setAlignment(Qt::AlignCenter);
        // Spans the title and detail rows, so the circle is centred against both. Its fixed size
        // of 28 matches the radius of 14 in the sheet; changing one without the other would spoil
        // the round shape.
        grid->addWidget(row.number, 0, 0, 2, 1, Qt::AlignVCenter);
        row.title = homeTextLabel(row.frame, QString("title%1").arg(n));
        row.title->setProperty("rowTitle", true);
        grid->addWidget(row.title, 0, 1);
        row.detail = homeMutedLabel(row.frame, QString("detail%1").arg(n));
        grid->addWidget(row.detail, 1, 1);
        grid->setColumnStretch(1, 1);
        row.badge = homeTextLabel(row.frame, QString("status%1").arg(n));
        row.badge->setProperty("badge", true);
        row.badge->setAlignment(Qt::AlignCenter);
        // The badge and the row's button are put in the same cell, so they would be drawn over
        // each other if both were visible. Only the fifth button leaves it, when the footer takes
        // it over further down.
        grid->addWidget(row.badge, 0, 2, 2, 1, Qt::AlignVCenter);
        row.button = QuillmereHomeStyle::button(row.frame, quillmereHomeStepButtons[n - 1]);
        row.button->setMinimumHeight(28);
        grid->addWidget(row.button, 0, 2, 2, 1, Qt::AlignVCenter);
        // Steps 3 and 4 have extra widgets, placed in grid rows 2 and 3 below the shared title and
        // detail.
        if (n == 3) {
            ui.historicalBadge = homeTextLabel(row.frame, "historicalBadge");
            // Undoes the wrapping set by homeTextLabel(), so the badge keeps its text on one line.
            ui.historicalBadge->setWordWrap(false);
            ui.historicalBadge->setProperty("badge", true);
            grid->addWidget(ui.historicalBadge, 2, 1, 1, 2, Qt::AlignLeft);
            ui.sponsor = QuillmereHomeStyle::button(row.frame, "sponsor");
            ui.sponsor->setProperty("link", true);
            ui.sponsor->setMinimumHeight(24);
            grid->addWidget(ui.sponsor, 3, 1);
        } else if (n == 4) {
            // A container of its own lets the code and its copy button be shown or hidden
            // together.
            ui.codeRow = new QWidget(row.frame);
            auto* codeLayout = new QHBoxLayout(ui.codeRow);
            codeLayout->setContentsMargins(0, 2, 0, 0);
            ui.codeValue = homeTextLabel(ui.codeRow, "codeValue");
            ui.copyCode = QuillmereHomeStyle::button(ui.codeRow, "copyCode");
            codeLayout->addWidget(ui.codeValue);
            codeLayout->addWidget(ui.copyCode);
            codeLayout->addStretch();
            grid->addWidget(ui.codeRow, 2, 1, 1, 2);
            ui.codeHelp = homeMutedLabel(row.frame, "codeHelp");
            grid->addWidget(ui.codeHelp, 3, 1, 1, 2);
        }
        stepsLayout->addWidget(row.frame);
    }
    // Without a bundled code font the code keeps the label's own font.
    const int fontId = QFontDatabase::addApplicationFont(":/quillmere/Sga-Regular.ttf");
    // A failed load gives -1, which leaves the family list empty and the optional font unset.
    const QStringList families = fontId >= 0 ? QFontDatabase::applicationFontFamilies(fontId) : QStringList();
    // Kept beyond this block because the second code label, made further down, takes the same
    // font; both then show the code alike, or both keep their default.
    std::optional<QFont> codeFont;
    if (!families.isEmpty()) {
        codeFont.emplace(families.first(), 20);
        // Adds 4 pixels between the characters, whatever the font size.
        codeFont->setLetterSpacing(QFont::AbsoluteSpacing, 4);
        ui.codeValue->setFont(*codeFont);
    }

    // Left without a layout on purpose: buildCommunityCards() installs one along with the cards,
    // and a widget accepts only one.
    ui.communityHome = new QWidget(ui.homeBody);
    ui.communityHome->setObjectName("communityHome");
    ui.homeBody->addWidget(ui.communityHome);

    ui.dashboardPage = new QWidget(ui.homeBody);
    auto* dashboardLayout = new QVBoxLayout(ui.dashboardPage);
    dashboardLayout->setContentsMargins(0, 0, 0, 0);
    ui.dashboardMessage = homeTextLabel(ui.dashboardPage, "dashboardMessage");
    dashboardLayout->addWidget(ui.dashboardMessage);
    ui.startSetup = QuillmereHomeStyle::button(ui.dashboardPage, "startSetup");
    // The alignment keeps the button at its own width; without it the column would stretch it
    // across the page.
    dashboardLayout->addWidget(ui.startSetup, 0, Qt::AlignLeft);
    dashboardLayout->addStretch();
    ui.homeBody->addWidget(ui.dashboardPage);

    QHBoxLayout* toolsLayout = nullptr;
    ui.toolsBar = homeBar(ui.content, &toolsLayout);
    ui.mods = QuillmereHomeStyle::button(ui.toolsBar, "mods");
    ui.shaders = QuillmereHomeStyle::button(ui.toolsBar, "shaders");
    ui.instanceSettings = QuillmereHomeStyle::button(ui.toolsBar, "instanceSettings");
    ui.advanced = QuillmereHomeStyle::button(ui.toolsBar, "advanced");
    for (QPushButton* tool : {ui.mods, ui.shaders, ui.instanceSettings, ui.advanced})
        toolsLayout->addWidget(tool);
    column->addWidget(ui.toolsBar);

    QHBoxLayout* readyLayout = nullptr;
    ui.readyCodeBar = homeBar(ui.content, &readyLayout);
    ui.readyCodeValue = homeTextLabel(ui.readyCodeBar, "readyCodeValue");
    if (codeFont)
        ui.readyCodeValue->setFont(*codeFont);
    ui.readyCodeCopy = QuillmereHomeStyle::button(ui.readyCodeBar, "readyCodeCopy");
    readyLayout->addWidget(ui.readyCodeValue);
    readyLayout->addWidget(ui.readyCodeCopy);
    readyLayout->addStretch();
    column->addWidget(ui.readyCodeBar);

    ui.footer = new QFrame(ui.content);
    ui.footer->setObjectName("footer");
    auto* footerLayout = new QVBoxLayout(ui.footer);
    footerLayout->setContentsMargins(0, 8, 0, 0);
    footerLayout->setSpacing(4);
    ui.installationProgress = new QProgressBar(ui.footer);
    ui.installationProgress->setObjectName("installationProgress");
    footerLayout->addWidget(ui.installationProgress);
    auto* footerRow = new QHBoxLayout();
    footerLayout->addLayout(footerRow);
    auto* packColumn = new QVBoxLayout();
    packColumn->setSpacing(2);
    footerRow->addLayout(packColumn, 1);
    auto* packLine = new QHBoxLayout();
    auto* packHeading = new QLabel(QString::fromUtf8("Quillmere Beta"), ui.footer);
    packHeading->setObjectName("packHeading");
    packHeading->setStyleSheet("font-weight:600;");
    packLine->addWidget(packHeading);
    ui.packSummary = homeMutedLabel(ui.footer, "packSummary");
    // Ignored makes the layout disregard the label's width hint, so a long status text cannot
    // widen the footer or the window. The label takes what the heading leaves on the line, and the
    // height limit below allows it two lines.
    ui.packSummary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ui.packSummary->setMaximumHeight(2 * ui.packSummary->fontMetrics().lineSpacing());
    packLine->addWidget(ui.packSummary, 1);
    packColumn->addLayout(packLine);
    auto* linkLine = new QHBoxLayout();
    ui.news = QuillmereHomeStyle::button(ui.footer, "news");
    ui.site = QuillmereHomeStyle::button(ui.footer, "site");
    ui.help = QuillmereHomeStyle::button(ui.footer, "help");
    ui.settings = QuillmereHomeStyle::button(ui.footer, "settings");
    ui.setupToggle = QuillmereHomeStyle::button(ui.footer, "setupToggle");
    ui.readyCodeToggle = QuillmereHomeStyle::button(ui.footer, "readyCodeToggle");
    // The link property gives these buttons the flat look from the sheet, and the lower minimum
    // height replaces the default of 34, which would make the line too tall for text links.
    for (QPushButton* link : {ui.news, ui.site, ui.help, ui.settings, ui.setupToggle, ui.readyCodeToggle}) {
        link->setProperty("link", true);
        link->setMinimumHeight(22);
        linkLine->addWidget(link);
    }
    linkLine->addStretch();
    packColumn->addLayout(linkLine);
    ui.helpText = homeMutedLabel(ui.footer, "helpText");
    packColumn->addWidget(ui.helpText);
    ui.footerVersion = homeMutedLabel(ui.footer, "footerVersion");
    packColumn->addWidget(ui.footerVersion);
    // The install button was made in the loop as the button of step 5, and now moves to the footer
    // beside Play. ui.rows[4].button still points to it, so code that goes through the rows
    // reaches it, but hiding the row's frame no longer hides the button.
    QPushButton* install = ui.rows[4].button;
    install->setParent(ui.footer);
    footerRow->addWidget(install, 0, Qt::AlignBottom);
    auto* playGroup = new QHBoxLayout();
    // No gap, so Play and its arrow look like one split button; the sheet squares the corners
    // where they meet, and both are 38 high.
    playGroup->setSpacing(0);
    ui.play = QuillmereHomeStyle::button(ui.footer, "play");
    ui.play->setMinimumSize(88, 38);
    ui.play->setProperty("primary", true);
    ui.playModes = QuillmereHomeStyle::button(ui.footer, "playModes");
    ui.playModes->setFixedSize(30, 38);
    // This character is the visible arrow. Qt would add its own indicator to a button that has a
    // menu, so the sheet removes that one.
    ui.playModes->setText(QString::fromUtf8("▾"));
    auto* playMenu = new QMenu(ui.playModes);
    // The two menu entries start without text, which has to be set for the current language before
    // the menu is of use.
    ui.playModeMain = playMenu->addAction(QString());
    ui.playModeMain->setCheckable(true);
    ui.playModeJoin = playMenu->addAction(QString());
    ui.playModeJoin->setCheckable(true);
    ui.playModes->setMenu(playMenu);
    playGroup->addWidget(ui.play);
    playGroup->addWidget(ui.playModes);
    footerRow->addLayout(playGroup);
    // Set separately because addLayout() takes no alignment. It keeps Play at the bottom, level
    // with the install button, when the pack column grows taller.
    footerRow->setAlignment(playGroup, Qt::AlignBottom);
    column->addWidget(ui.footer);

    // Comes last because the widgets it connects must exist by then.
    connectControls();
}

// Can be called at each opening of the community: the card table is not empty, so after the first
// call ui.feeds holds entries and the method returns at once. Without that check a second call
// would make duplicate cards and try to give communityHome a second layout.
void QuillmereHome::buildCommunityCards()
{
    Ui& ui = *m_ui;
    if (!ui.feeds.isEmpty())
        return;
    auto* cards = new QGridLayout(ui.communityHome);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(10);
    for (const QuillmereHomeCard& card : quillmereHomeCards) {
        const QString kind = QString::fromLatin1(card.kind);
        auto* frame = new QFrame(ui.communityHome);
        frame->setObjectName("communityCard-" + kind);
        frame->setProperty("communityCard", true);
        auto* cardLayout = new QVBoxLayout(frame);
        cardLayout->setContentsMargins(12, 12, 12, 12);
        cardLayout->setSpacing(5);
        QLabel* title = homeTextLabel(frame, "communityTitle-" + kind);
        title->setProperty("communityTitle", true);
        // Both titles are kept on the label, which gets no text here, so a change of language can
        // pick the other one without the card table.
        title->setProperty("labelFr", QString::fromUtf8(card.fr));
        title->setProperty("labelEn", QString::fromUtf8(card.en));
        cardLayout->addWidget(title);
        auto* feed = new QuillmereFeed(kind, frame, m_feeds);
        cardLayout->addWidget(feed, 1);
        cards->addWidget(frame, card.row, card.column, 1, card.span);
        // Connects signal to signal: a link chosen in a card leaves the page through the home's
        // own linkRequested.
        connect(feed, &QuillmereFeed::linkRequested, this, &QuillmereHome::linkRequested);
        ui.communityTitles.append(title);
        ui.feeds.append(feed);
    }
    // Equal stretches give the columns the same share of the width. The rows share the height 1 to
    // 2, so 600 free pixels go roughly 200 to the top card and 400 to the two below.
    cards->setColumnStretch(0, 1);
    cards->setColumnStretch(1, 1);
    cards->setRowStretch(0, 1);
    cards->setRowStretch(1, 2);
    // A session set before the cards existed could not reach them, so it is handed over now. The
    // QPointer is null when there is no session or when it has been destroyed, and the feeds then
    // stay without one.
    if (m_session) {
        // as_const keeps the range loop from detaching the shared Qt container.
        for (QuillmereFeed* feed : std::as_const(ui.feeds))
            feed->setSession(m_session);
    }
}

// Switches between the page on its own and the page inside a workspace, which needs no side
// margins, width limit or header. The footer test takes two conditions because isHidden() is also
// true of a child that has not been shown yet; the attribute tells that show or hide was called on
// it explicitly.
void QuillmereHome::setEmbedded(bool embedded)
{
    m_embedded = embedded;
    // The values for the page on its own repeat those of buildUi() (margins of 12, width of 960),
    // so change them in both places. A spacing of -1 returns the layout to the style's default,
    // and QWIDGETSIZE_MAX lifts the width limit.
    const int side = embedded ? 0 : 12;
    m_ui->surfaceLayout->setContentsMargins(side, 0, side, 0);
    m_ui->surfaceLayout->setSpacing(embedded ? 0 : -1);
    m_ui->content->setMaximumWidth(embedded ? QWIDGETSIZE_MAX : 960);
    m_ui->header->setVisible(!embedded);
    // Shown again only when it was hidden: showing it before the home is on screen would lay it out at a size
    // it never has.
    if (m_ui->footer->isHidden() && m_ui->footer->testAttribute(Qt::WA_WState_ExplicitShowHide))
        m_ui->footer->show();
    refresh();
}

// The parent tells whether the work is done. Content made with Content::Now has one from the
// start, and otherwise the first call attaches it, so the delayed call after the first paint does
// nothing if the content was needed sooner.
void QuillmereHome::attachContent()
{
    if (m_ui->surface->parent())
        return;
    m_ui->surface->setParent(this);
    // This is the outer layout that buildUi() gave the page, still empty in this case.
    layout()->addWidget(m_ui->surface);
    // Needed because a widget given to a parent that is already visible stays hidden until it is
    // shown.
    m_ui->surface->show();
}

// Hides the heading alone; the eyebrow, subtitle and feedback labels beside it are left as they
// are.
void QuillmereHome::useWorkspaceTitle()
{
    m_ui->heading->hide();
}

// Passes the sheet with its @ colour names to QuillmereAppearance for the whole page. Widgets
// below the page inherit it, which is why a surface not yet attached is still unstyled.
void QuillmereHome::applyAppearance()
{
    QuillmereAppearance::apply(this, QString::fromLatin1(quillmereHomeSheet));
}
