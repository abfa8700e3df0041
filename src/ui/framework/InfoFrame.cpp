/*
 * Turns a mod, pack or other resource into the labels and icon of the panel. The updateWith
 * methods build HTML and hand it to the text setters, which fill or hide their label and then let
 * updateHiddenState decide whether the frame shows at all. A clicked link goes through followLink:
 * the ellipsis target opens the stored whole text in a box that description and licence share,
 * other links must pass isOpenableLink. The setters do not escape, so escaping has to happen
 * earlier, and before renderColorCodes, which adds tags of its own.
 */
#include "InfoFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/DesktopServices.h"
#include "resources/Mod.h"
#include "resources/ModFolderModel.h"
#include "resources/packs/DataPack.h"
#include "resources/packs/ResourcePack.h"
#include "resources/packs/TexturePack.h"
#include "ui/framework/CustomMessageBox.h"

namespace {
// Measured in rendered characters for the description, but in characters of the HTML string for
// the licence, whose link tags count too.
constexpr int s_cutLength = 290;
const QString s_ellipsisLink = QStringLiteral("<a href=\"#mod_desc\">...</a>");

QString shortForm(const QString& text)
{
    QString result = text.trimmed();
    static const QRegularExpression newlines("\n+");
    result.replace(newlines, "\n");
    return result;
}

// Escapes the target but inserts the title as it is, so callers pass a title that is already HTML.
// One arg call fills both markers in a single pass, so a percent sequence inside the target is not
// taken for a marker.
QString anchor(const QString& target, const QString& title)
{
    return QString("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), title);
}

QLabel* makeTextLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::RichText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    // The frame decides which links open: web links only.
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    return label;
}
}  // namespace

// QUrl lowercases the scheme, so upper-case spellings pass too. An empty string, a bare host name,
// a file link and the ellipsis target give false.
bool isOpenableLink(const QString& link)
{
    const QUrl url(link, QUrl::TolerantMode);
    return url.isValid() && (url.scheme() == "http" || url.scheme() == "https");
}

void setupLinkToolTip(QLabel* label)
{
    QObject::connect(label, &QLabel::linkHovered, label, [label](const QString& link) {
        if (isOpenableLink(link))
            label->setToolTip(link);
    });
}

InfoFrame::InfoFrame(QWidget* parent) : QFrame(parent)
{
    setObjectName("InfoFrame");
    resize(527, 120);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    setMaximumSize(16777215, 120);
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName("horizontalLayout");
    layout->setContentsMargins(0, 0, 0, 0);

    m_iconLabel = new QLabel(this);
    m_iconLabel->setObjectName("iconLabel");
    m_iconLabel->setMinimumSize(0, 0);
    m_iconLabel->setMaximumSize(64, 64);
    m_iconLabel->setMargin(0);
    layout->addWidget(m_iconLabel);

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName("scrollArea");
    m_scrollArea->setWidgetResizable(true);
    auto* contents = new QWidget(m_scrollArea);
    contents->setObjectName("scrollAreaWidgetContents_2");
    contents->setGeometry(0, 0, 455, 118);
    auto* texts = new QVBoxLayout(contents);
    texts->setObjectName("verticalLayout");
    m_nameLabel = makeTextLabel(contents, "nameLabel");
    m_descriptionLabel = makeTextLabel(contents, "descriptionLabel");
    m_issueTrackerLabel = makeTextLabel(contents, "issueTrackerLabel");
    m_licenseLabel = makeTextLabel(contents, "licenseLabel");
    for (QLabel* label : {m_nameLabel, m_descriptionLabel, m_issueTrackerLabel, m_licenseLabel})
        texts->addWidget(label);
    m_scrollArea->setWidget(contents);
    layout->addWidget(m_scrollArea);

    connect(m_nameLabel, &QLabel::linkActivated, this, [this](const QString& link) { followLink(link, true); });
    connect(m_issueTrackerLabel, &QLabel::linkActivated, this, [this](const QString& link) { followLink(link, true); });
    connect(m_descriptionLabel, &QLabel::linkActivated, this, [this](const QString& link) { followLink(link, true); });
    connect(m_licenseLabel, &QLabel::linkActivated, this, [this](const QString& link) { followLink(link, false); });

    // The explicit hide matters: updateHiddenState reads these flags, and showing the frame later
    // does not bring the empty labels back.
    for (QLabel* label : {m_descriptionLabel, m_nameLabel, m_licenseLabel, m_issueTrackerLabel})
        label->hide();
    for (QLabel* label : {m_iconLabel, m_descriptionLabel, m_nameLabel, m_licenseLabel, m_issueTrackerLabel})
        setupLinkToolTip(label);
    updateHiddenState();
}

InfoFrame::~InfoFrame() = default;

// Tests the ellipsis target first, because it has no scheme and would fail the web link check.
// Description and licence use the same target, so the flag tells which stored text to open.
void InfoFrame::followLink(const QString& link, bool description)
{
    if (link == "#mod_desc") {
        if (description)
            descriptionEllipsisHandler(link);
        else
            licenseEllipsisHandler(link);
        return;
    }
    if (isOpenableLink(link))
        DesktopServices::openUrl(QUrl(link, QUrl::TolerantMode));
}

// Also scrolls back to the top, which the other setters do not, so a new resource starts at its
// name.
void InfoFrame::setName(const QString& text)
{
    resetScroll();
    if (text.isEmpty()) {
        m_nameLabel->hide();
    } else {
        m_nameLabel->setText(text);
        m_nameLabel->show();
    }
    updateHiddenState();
}

void InfoFrame::setDescription(const QString& text)
{
    if (text.isEmpty()) {
        m_descriptionLabel->hide();
        updateHiddenState();
        return;
    }
    // The label is shown before the frame is judged, since updateHiddenState looks at the labels'
    // own hidden flags.
    m_descriptionLabel->show();
    updateHiddenState();
    m_descriptionLabel->setToolTip(QString());
    const QString shortened = shortForm(text);
    // Parsing the HTML lets the limit count rendered characters, so tags and entities do not use
    // it up.
    QTextDocument document;
    document.setHtml(text);
    // characterCount includes the closing paragraph separator, so 289 characters of text give 290
    // and are still shown whole.
    if (document.characterCount() <= s_cutLength) {
        m_descriptionLabel->setTextFormat(Qt::AutoText);
        m_descriptionLabel->setText(shortened);
        return;
    }
    m_descriptionLabel->setTextFormat(Qt::RichText);
    m_fullDescription = text;
    QTextCursor cursor(&document);
    // At least 291 characters are counted here, so position 290 exists. What follows it is
    // replaced by the link; editing the document instead of the string keeps the tags balanced.
    cursor.setPosition(s_cutLength);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.insertHtml(s_ellipsisLink);
    m_descriptionLabel->setText(document.toHtml());
}

// A null pixmap hides the icon. The icon has no say in whether the frame shows, so
// updateHiddenState is not called.
void InfoFrame::setImage(const QPixmap& image)
{
    if (image.isNull()) {
        m_iconLabel->hide();
        return;
    }
    m_iconLabel->setPixmap(image);
    m_iconLabel->show();
}

void InfoFrame::setLicense(const QString& text)
{
    if (text.isEmpty()) {
        m_licenseLabel->hide();
        updateHiddenState();
        return;
    }
    m_licenseLabel->show();
    updateHiddenState();
    m_licenseLabel->setToolTip(QString());
    const QString shortened = shortForm(text);
    if (shortened.size() <= s_cutLength) {
        m_licenseLabel->setTextFormat(Qt::AutoText);
        m_licenseLabel->setText(shortened);
        return;
    }
    m_licenseLabel->setTextFormat(Qt::RichText);
    m_fullLicense = text;
    m_licenseLabel->setText("<html><body>" + shortened.left(287) + s_ellipsisLink + "</body></html>");
}

void InfoFrame::setIssueTracker(const QString& text)
{
    if (text.isEmpty()) {
        m_issueTrackerLabel->hide();
    } else {
        m_issueTrackerLabel->setText(text);
        m_issueTrackerLabel->show();
    }
    updateHiddenState();
}

// Uses isHidden and not isVisible: labels inside a hidden frame are never visible, so the frame
// could not come back once it was hidden.
void InfoFrame::updateHiddenState()
{
    const bool empty = m_descriptionLabel->isHidden() && m_nameLabel->isHidden() && m_licenseLabel->isHidden() &&
                       m_issueTrackerLabel->isHidden();
    setHidden(empty);
}

void InfoFrame::clear()
{
    setName();
    setDescription();
    setImage();
    setLicense();
    setIssueTracker();
}

void InfoFrame::resetScroll()
{
    m_scrollArea->horizontalScrollBar()->setValue(0);
    m_scrollArea->verticalScrollBar()->setValue(0);
}

void InfoFrame::descriptionEllipsisHandler(const QString&)
{
    showWholeText(m_fullDescription);
}

void InfoFrame::licenseEllipsisHandler(const QString&)
{
    showWholeText(m_fullLicense);
}

void InfoFrame::showWholeText(const QString& text)
{
    // A box that is still open gets the new text instead of a second box, whichever label the
    // click came from.
    if (m_openTextBox) {
        m_openTextBox->setText(text);
        return;
    }
    m_openTextBox = CustomMessageBox::selectable(this, QString(), text, QMessageBox::NoIcon, QMessageBox::Ok,
                                                 QMessageBox::NoButton);
    connect(m_openTextBox, &QMessageBox::finished, this, &InfoFrame::boxClosed);
    m_openTextBox->show();
}

// Without this the pointer would name the closed box for as long as that object lives, and the
// next click would set its text instead of opening a box.
void InfoFrame::boxClosed(int)
{
    m_openTextBox = nullptr;
}

// Walks the text once and keeps a stack of the tags it has opened. All but the codes is copied as
// it is. With § as the section sign, "§aHi§r!" puts "Hi" in a #55FF55 span and leaves "!" outside
// it. An empty input still gives the outer html element, so the result is never empty.
QString InfoFrame::renderColorCodes(QString input)
{
    static const QHash<QChar, QString> colors = {
        {'0', "#000000"}, {'1', "#0000AA"}, {'2', "#00AA00"}, {'3', "#00AAAA"}, {'4', "#AA0000"}, {'5', "#AA00AA"},
        {'6', "#FFAA00"}, {'7', "#AAAAAA"}, {'8', "#555555"}, {'9', "#5555FF"}, {'a', "#55FF55"}, {'b', "#55FFFF"},
        {'c', "#FF5555"}, {'d', "#FF55FF"}, {'e', "#FFFF55"}, {'f', "#FFFFFF"},
    };
    static const QHash<QChar, QString> formats = {{'l', "b"}, {'m', "s"}, {'n', "u"}, {'o', "i"}};
    const QChar section(0x00A7);
    QString html = "<html>";
    QStringList open;
    const auto closeAll = [&] {
        while (!open.isEmpty())
            html += "</" + open.takeLast() + ">";
    };
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar unit = input.at(i);
        // A section sign at the very end has no code after it; it is kept as text, and the read of
        // the next character stays in range.
        if (unit != section || i + 1 == input.size()) {
            html += unit;
            continue;
        }
        const QChar code = input.at(++i);
        // A colour nests inside what is open and does not end it, so "§l§cX" is bold and #FF5555.
        // The lookup is exact: an upper-case code counts as unknown and stays as text.
        if (const auto color = colors.constFind(code); color != colors.constEnd()) {
            html += QString("<span style=\"color: %1;\">").arg(*color);
            open.append("span");
        } else if (const auto format = formats.constFind(code); format != formats.constEnd()) {
            html += "<" + *format + ">";
            open.append(*format);
        } else if (code == 'r') {
            closeAll();
        } else {
            html += section;
            html += code;
        }
    }
    // The input need not end with a reset, so what is still open is closed here, innermost first.
    closeAll();
    html += "</html>";
    // HTML treats a newline as a space. None are left after this, so shortForm finds nothing to
    // fold in rendered text.
    html.replace("\n", "<br>");
    return html;
}

// Each path sets the icon and all four texts, so nothing of the mod shown before remains.
void InfoFrame::updateWithMod(const Mod& mod)
{
    if (mod.type() == ResourceType::FOLDER) {
        clear();
        return;
    }
    // Nothing in the file can be trusted, so the panel names the file and says why it shows no more.
    if (mod.unreadable()) {
        setName(mod.fileinfo().fileName().toHtmlEscaped());
        setDescription(ModFolderModel::unreadableText().toHtmlEscaped());
        setImage(QPixmap());
        setLicense(QString());
        setIssueTracker(QString());
        return;
    }
    QString text =
        mod.name().isEmpty() ? mod.fileinfo().fileName().toHtmlEscaped() : renderColorCodes(mod.name().toHtmlEscaped());
    const QString homepage = mod.homepage();
    QString name = isOpenableLink(homepage) ? anchor(QUrl(homepage).toEncoded(), text) : text;
    if (!mod.authors().isEmpty())
        name += " by " + mod.authors().join(", ").toHtmlEscaped();
    setName(name);
    // Empty is tested here because rendering would wrap it in an html element, and setDescription
    // would then show the label.
    setDescription(mod.description().isEmpty() ? QString() : renderColorCodes(mod.description().toHtmlEscaped()));
    setImage(mod.icon(QSize(64, 64), Qt::IgnoreAspectRatio));

    QString licenses;
    for (const ModLicense& license : mod.licenses()) {
        if (!licenses.isEmpty())
            licenses += "\n";
        const QString licenseName = license.name.toHtmlEscaped();
        // Name and URL together make a link titled with the name; either one alone stands for
        // itself. The URL is not checked here, followLink does that on the click.
        if (!license.name.isEmpty() && !license.url.isEmpty())
            licenses += anchor(license.url, licenseName);
        else if (!license.name.isEmpty())
            licenses += licenseName;
        else if (!license.url.isEmpty())
            licenses += anchor(license.url, license.url.toHtmlEscaped());
        if (!license.description.isEmpty() && license.description != license.name)
            licenses += " " + license.description.toHtmlEscaped();
    }
    // The prefix alone would make the text non-empty, so having no licence must yield an empty
    // string for the label to hide.
    setLicense(licenses.isEmpty() ? QString() : tr("License: %1").arg(licenses));

    const QString tracker = mod.issueTracker();
    setIssueTracker(tracker.isEmpty() ? QString()
                                      : tr("Report issues to: ") + anchor(tracker, tracker.toHtmlEscaped()));
}

// Shared start for resource and texture packs: sets the name and hides the icon, and leaves the
// other labels to the caller.
void InfoFrame::updateWithResource(const Resource& resource)
{
    const QString text = renderColorCodes(resource.name().toHtmlEscaped());
    const QString homepage = resource.homepage();
    setName(isOpenableLink(homepage) ? anchor(homepage, text) : text);
    setImage();
}

void InfoFrame::updateWithResourcePack(ResourcePack& resourcePack)
{
    updateWithResource(resourcePack);
    // Pack descriptions are escaped rich text already.
    setDescription(renderColorCodes(resourcePack.description()));
    // Has to follow updateWithResource, which hides the icon.
    setImage(resourcePack.image(QSize(64, 64), Qt::IgnoreAspectRatio));
}

void InfoFrame::updateWithDataPack(DataPack& dataPack)
{
    setName(renderColorCodes(dataPack.name().toHtmlEscaped()));
    setDescription(renderColorCodes(dataPack.description()));
    setImage(dataPack.image(QSize(64, 64), Qt::IgnoreAspectRatio));
}

void InfoFrame::updateWithTexturePack(TexturePack& texturePack)
{
    updateWithResource(texturePack);
    setDescription(renderColorCodes(texturePack.description().toHtmlEscaped()));
    setImage(texturePack.image(QSize(64, 64), Qt::IgnoreAspectRatio));
}
