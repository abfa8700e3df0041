/*
 * Lets the user pick icon theme, cat pack, console font and cat painting, and previews the choice.
 * Icon theme and cat pack are written to the settings as soon as they are picked, while font,
 * opacity and fit wait for applySettings. Lists are filled at once from what is known and again
 * after a refresh; pictures are decoded on a pool and come back later. Counters and a remembered
 * pack id keep late answers from replacing newer ones.
 */
#include "AppearanceWidget.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QTextCursor>
#include <QThreadPool>

#include "base/BuildConfig.h"
#include "filesystem/ImageFile.h"
#include "platform/DesktopServices.h"
#include "platform/WorkPool.h"
#include "settings/SettingsObject.h"
#include "tasks/PoolWork.h"
#include "ui/themes/CatPack.h"
#include "ui/themes/IconTheme.h"
#include "ui/themes/ThemeManager.h"
#include "ui_AppearanceWidget.h"

namespace {
// Entry i is shown on preview button i + 1, so this table and the button list in the constructor
// must keep the same length and order.
const char* const kAppearancePreviewIcons[] = {"new",    "centralmods", "viewfolder", "launch",   "copy",
                                               "export", "delete",      "about",      "settings", "cat"};
}  // namespace

// In the simple form the cat and console parts stay hidden and their settings are not loaded; the
// icon theme list is all that is filled.
AppearanceWidget::AppearanceWidget(SettingsObject* settings, ThemeManager* themes, bool simple, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_themes(themes)
    , m_simple(simple)
    , ui(std::make_unique<Ui::AppearanceWidget>())
{
    ui->setupUi(this);
    const QList<QPushButton*> iconPreviews{ui->icon1, ui->icon2, ui->icon3, ui->icon4, ui->icon5,
                                           ui->icon6, ui->icon7, ui->icon8, ui->icon9, ui->icon10};
    for (int i = 0; i < iconPreviews.size(); ++i)
        iconPreviews[i]->setIcon(QIcon::fromTheme(kAppearancePreviewIcons[i]));
    m_catOpacityEffect = new QGraphicsOpacityEffect(this);
    ui->catPreview->setGraphicsEffect(m_catOpacityEffect);
    // Kept as the base for every preview line, taken before any line with its own colours is
    // inserted.
    m_consoleFormat = ui->consolePreview->currentCharFormat();

    if (m_simple) {
        for (QWidget* widget : std::initializer_list<QWidget*>{ui->catPackLabel, ui->catPackComboBox, ui->catPackFolder,
                                                               ui->settingsBox, ui->consolePreview, ui->catPreview})
            widget->hide();
        loadThemeSettings();
    } else {
        loadSettings();
        loadThemeSettings();
        updateConsolePreview();
        updateCatPreview();
    }

    // Connected after the first load, so setting the stored values above does not redraw the
    // previews for each field.
    connect(ui->fontSizeBox, &QSpinBox::valueChanged, this, &AppearanceWidget::updateConsolePreview);
    connect(ui->consoleFont, &QFontComboBox::currentFontChanged, this, &AppearanceWidget::updateConsolePreview);
    connect(ui->iconsComboBox, &QComboBox::currentIndexChanged, this, &AppearanceWidget::applyIconTheme);
    connect(ui->catPackComboBox, &QComboBox::currentIndexChanged, this, &AppearanceWidget::applyCatTheme);
    connect(ui->catOpacitySlider, &QSlider::valueChanged, this, &AppearanceWidget::updateCatPreview);
    connect(ui->iconsFolder, &QPushButton::clicked, this,
            [this] { DesktopServices::openPath(m_themes->getIconThemesFolder().path()); });
    connect(ui->catPackFolder, &QPushButton::clicked, this,
            [this] { DesktopServices::openPath(m_themes->getCatPacksFolder().path()); });
    connect(ui->reloadThemesButton, &QPushButton::pressed, this, &AppearanceWidget::loadThemeSettings);
}

// Defined here because the header only declares the Ui class, and unique_ptr needs the complete
// type to delete it.
AppearanceWidget::~AppearanceWidget() = default;

void AppearanceWidget::retranslateUi()
{
    ui->retranslateUi(this);
}

// Fills the lists twice: first from what is already known, so the page is usable at once, then
// when the refresh is done. Thumbnails are decoded only on the second pass, which spares reading
// pictures for a list about to be replaced.
void AppearanceWidget::loadThemeSettings()
{
    fillThemeLists(false);
    m_themes->refresh(this, [this] {
        fillThemeLists(true);
        if (m_simple)
            return;
        // The chosen pack's picture may be another one now.
        m_catPreviewPack.reset();
        updateCatPreview();
    });
}

void AppearanceWidget::fillThemeLists(bool withThumbnails)
{
    // Clearing and refilling would otherwise emit currentIndexChanged. With index -1,
    // applyIconTheme would read an empty id and store that as the user's theme.
    const QSignalBlocker iconsBlocker(ui->iconsComboBox);
    const QSignalBlocker catsBlocker(ui->catPackComboBox);
    // A refill keeps the thumbnails shown until the new ones land.
    QHash<QString, QIcon> shownThumbnails;
    // Keyed by pack id, not by row, because a refresh may add, drop or reorder packs.
    for (int row = 0; row < ui->catPackComboBox->count(); ++row)
        shownThumbnails.insert(ui->catPackComboBox->itemData(row).toString(), ui->catPackComboBox->itemIcon(row));
    ui->iconsComboBox->clear();
    ui->catPackComboBox->clear();

    const QString iconTheme = m_settings->get("IconTheme").toString();
    for (IconTheme* theme : m_themes->getValidIconThemes()) {
        // Themes whose icons would vanish on this palette are not offered; one already chosen stays listed.
        if (theme->id() != iconTheme && !m_themes->suitsWidgetTheme(*theme))
            continue;
        const QImage icon = theme->settingsIcon();
        ui->iconsComboBox->addItem(icon.isNull() ? QIcon() : QIcon(QPixmap::fromImage(icon)), theme->name(),
                                   theme->id());
        // If no entry matches, the combo box shows its first row while the stored setting stays as
        // it is.
        if (theme->id() == iconTheme)
            ui->iconsComboBox->setCurrentIndex(ui->iconsComboBox->count() - 1);
    }
    if (m_simple)
        return;

    const QString cat = m_settings->get("BackgroundCat").toString();
    QList<QPair<QString, std::function<QString()>>> pictures;
    for (const CatPack* pack : m_themes->getValidCatPacks()) {
        // A pack that was not listed before gets an empty icon until its thumbnail arrives.
        ui->catPackComboBox->addItem(shownThumbnails.value(pack->id()), pack->name(), pack->id());
        // Only the function that finds the picture is collected here; it is called on the pool.
        pictures.append({pack->id(), m_themes->catPicture(pack->id())});
        if (pack->id() == cat)
            ui->catPackComboBox->setCurrentIndex(ui->catPackComboBox->count() - 1);
    }
    if (withThumbnails)
        decodeCatThumbnails(pictures);
}

void AppearanceWidget::decodeCatThumbnails(const QList<QPair<QString, std::function<QString()>>>& packs)
{
    // Icon sizes are in logical pixels, so they are scaled for the screen: 32 x 32 at a ratio of 2
    // allows 64 x 64.
    const QSize bound = ui->catPackComboBox->iconSize() * devicePixelRatio();
    // Handed back through the application: closing the page never waits for a slow disk.
    runOnPool(
        Platform::workPool(), QCoreApplication::instance(),
        [packs, bound] {
            QList<QPair<QString, QImage>> thumbnails;
            for (const auto& [id, where] : packs)
                thumbnails.append({id, FS::readImageFile(where(), bound)});
            return thumbnails;
        },
        [self = QPointer<AppearanceWidget>(this),
         asked = ++m_catThumbnailsAsked](const QList<QPair<QString, QImage>>& thumbnails) {
            // The callback belongs to the application and can run after the widget is gone. The
            // counter drops outdated answers: if requests 3 and 4 are both under way, only the
            // answer to 4 is used.
            if (!self || asked != self->m_catThumbnailsAsked)
                return;
            QComboBox* box = self->ui->catPackComboBox;
            for (const auto& [id, image] : thumbnails) {
                // Looked up by id because a fill without thumbnails does not raise the counter, so
                // an answer can meet a list refilled since it was asked. A pack no longer listed
                // gives -1 and is skipped; an unreadable picture leaves the icon already shown.
                const int row = box->findData(id);
                if (row >= 0 && !image.isNull())
                    box->setItemIcon(row, QIcon(QPixmap::fromImage(image)));
            }
        });
}

// Loads only the fields that applySettings writes; theme and pack are selected in fillThemeLists.
void AppearanceWidget::loadSettings()
{
    ui->consoleFont->setCurrentFont(QFont(m_settings->get("ConsoleFont").toString()));
    bool isInt = false;
    const int size = m_settings->get("ConsoleFontSize").toInt(&isInt);
    // A stored size that is not a number falls back to 11 points.
    ui->fontSizeBox->setValue(isInt ? size : 11);
    ui->catOpacitySlider->setValue(m_settings->get("CatOpacity").toInt());
    const QString fit = m_settings->get("CatFit").toString();
    // Rows are fixed: 0 is "fit", 1 is "fill", and any other stored text selects row 2.
    // applySettings maps them back, so both must change together.
    ui->catFitComboBox->setCurrentIndex(fit == "fit" ? 0 : fit == "fill" ? 1 : 2);
}

void AppearanceWidget::applySettings()
{
    m_settings->set("ConsoleFont", ui->consoleFont->currentFont().family());
    m_settings->set("ConsoleFontSize", ui->fontSizeBox->value());
    m_settings->set("CatOpacity", ui->catOpacitySlider->value());
    const int fit = ui->catFitComboBox->currentIndex();
    // "strech" is how the settings file has always spelled it; the painter stretches for anything unknown.
    m_settings->set("CatFit", fit == 0 ? "fit" : fit == 1 ? "fill" : "strech");
}

void AppearanceWidget::applyIconTheme(int index)
{
    const QString current = m_settings->get("IconTheme").toString();
    // The id comes from the row's data, since unsuitable themes are left out and rows do not match
    // the theme manager's list.
    const QString chosen = ui->iconsComboBox->itemData(index).toString();
    if (chosen == current)
        return;
    m_settings->set("IconTheme", chosen);
    m_themes->setIconTheme(chosen);
}

void AppearanceWidget::applyCatTheme(int index)
{
    const QString current = m_settings->get("BackgroundCat").toString();
    const QString chosen = ui->catPackComboBox->itemData(index).toString();
    // Stored before the signal and the preview, because updateCatPreview reads the pack from the
    // settings, not from the combo box.
    if (chosen != current)
        m_settings->set("BackgroundCat", chosen);
    emit currentCatChanged(index);
    updateCatPreview();
}

void AppearanceWidget::updateCatPreview()
{
    const QString chosen = m_settings->get("BackgroundCat").toString();
    // This also runs on every step of the opacity slider, so the picture is decoded only when the
    // pack differs from the one last asked for. After a reset nothing matches, which forces a new
    // decode.
    if (chosen != m_catPreviewPack)
        decodeCatPreview(chosen);
    // The effect takes 0.0 to 1.0, so a slider value of 40 becomes 0.4.
    m_catOpacityEffect->setOpacity(ui->catOpacitySlider->value() / 100.0);
}

void AppearanceWidget::decodeCatPreview(const QString& pack)
{
    // Noted before the picture arrives, so moving the slider meanwhile does not start the same
    // decode again.
    m_catPreviewPack = pack;
    const QSize bound = ui->catPreview->iconSize() * devicePixelRatio();
    runOnPool(
        Platform::workPool(), QCoreApplication::instance(),
        [where = m_themes->catPicture(pack), bound] { return FS::readImageFile(where(), bound); },
        [self = QPointer<AppearanceWidget>(this), asked = ++m_catPreviewAsked](QImage image) {
            // Choosing pack A and then B raises the counter twice, so A's picture is dropped even
            // if it arrives last. An unreadable picture clears the preview instead of leaving the
            // previous pack's cat there.
            if (self && asked == self->m_catPreviewAsked)
                self->ui->catPreview->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
        });
}

// The date is a parameter, so the result depends on nothing else: 31 October gives the festive
// line, any other day the plain one.
QString AppearanceWidget::errorSampleLine(const QDate& today)
{
    if (today.month() == 10 && today.day() == 31)
        return tr("[ERROR] OOoooOOOoooo! A spooky error!");
    return tr("[ERROR] A spooky error!");
}

// Rebuilds the whole preview, since font and size apply to all of its lines. Only the family is
// taken from the font box; the size comes from the spin box.
void AppearanceWidget::updateConsolePreview()
{
    const int size = ui->fontSizeBox->value();
    const QString family = ui->consoleFont->currentFont().family();
    ui->consolePreview->clear();
    QFont font(family);
    font.setPointSize(size);
    m_consoleFormat.setFont(font);

    // The line break in this text, together with the block appendPreviewLine adds, leaves an empty
    // line below the version.
    appendPreviewLine(QString("%1 version: %2\n").arg(BuildConfig.displayName, BuildConfig.printableVersionString()),
                      MessageLevel::Launcher);
    appendPreviewLine(errorSampleLine(QDate::currentDate()), MessageLevel::Error);
    appendPreviewLine(tr("[INFO] A harmless message..."), MessageLevel::Info);
    appendPreviewLine(tr("[WARN] A not so spooky warning."), MessageLevel::Warning);
    appendPreviewLine(tr("[DEBUG] A secret debugging message..."), MessageLevel::Debug);
    appendPreviewLine(tr("[FATAL] A terrifying fatal error!"), MessageLevel::Fatal);
}

void AppearanceWidget::appendPreviewLine(const QString& text, MessageLevel level)
{
    const LogColors& colors = m_themes->getLogColors();
    // A copy, so the colours of one level do not carry over to the next line.
    QTextCharFormat format(m_consoleFormat);
    const QColor background = colors.background.value(level);
    // A level without a colour of its own yields an invalid one; the base format then stays in
    // effect.
    if (background.isValid())
        format.setBackground(background);
    const QColor foreground = colors.foreground.value(level);
    if (foreground.isValid())
        format.setForeground(foreground);
    QTextCursor cursor(ui->consolePreview->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text, format);
    // Ends the paragraph, so the next call starts on a new line.
    cursor.insertBlock();
}
