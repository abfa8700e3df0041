/*
 * Shows service settings in a form and writes them back on apply(). The constructor builds the key
 * fields and paste types first, then loads the settings into them, and connects the paste address
 * note last. Key fields exist only for platforms that name a secret setting; that name is kept as
 * the edit's object name and links loading, storing and translating. Server overrides are
 * normalised on saving, not while typing.
 */
#include "APIPage.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QUrl>

#include "base/BuildConfig.h"
#include "settings/SettingsObject.h"
#include "sharing/PasteUpload.h"
#include "ui/settings/SecretSetting.h"
#include "ui/util/DesktopLinks.h"
#include "ui_APIPage.h"

namespace {
const QRegularExpression& apiPageValidUrlRegExp()
{
    static const QRegularExpression pattern("https?://.+");
    return pattern;
}

const QRegularExpression& apiPageValidMsaClientId()
{
    // Accepts only lowercase hex in groups of 8, 4, 4, 4 and 12, where the third group starts with
    // 4 and the fourth with 8, 9, a or b.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
    return pattern;
}

}  // namespace

APIPage::APIPage(SettingsObject* settings, const ModPlatform::PlatformRegistry* platforms, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_ui(std::make_unique<Ui::APIPage>())
{
    m_ui->setupUi(this);
    for (QLabel* note :
         {m_ui->label_6, m_ui->label_7, m_ui->label, m_ui->msaClientIDLabel, m_ui->label_3, m_ui->label_11})
        DesktopLinks::openWebLinks(note);
    // Must come before loadSettings(), which fills only the key fields that exist by then.
    addSecretFields(platforms ? *platforms : ModPlatform::PlatformRegistry::builtIn());
    for (int type : {int(PasteUpload::LogShare), int(PasteUpload::FileHost), int(PasteUpload::MultiFilePaste),
                     int(PasteUpload::Hastebin)})
        m_ui->pasteTypeComboBox->addItem(PasteUpload::PasteTypes[type].name, type);
    connect(m_ui->pasteTypeComboBox, &QComboBox::currentIndexChanged, this, &APIPage::updateBaseURLPlaceholder);
    // Adding the first item already selected it before the connection was made, so the placeholder
    // is set once by hand.
    updateBaseURLPlaceholder(m_ui->pasteTypeComboBox->currentIndex());

    for (QLineEdit* edit : {m_ui->baseURLEntry, m_ui->metaURL, m_ui->resourceURL, m_ui->legacyFMLLibsURL})
        edit->setValidator(new QRegularExpressionValidator(apiPageValidUrlRegExp(), edit));
    m_ui->msaClientID->setValidator(new QRegularExpressionValidator(apiPageValidMsaClientId(), m_ui->msaClientID));

    m_ui->metaURL->setPlaceholderText(BuildConfig.metaUrl);
    m_ui->resourceURL->setPlaceholderText(BuildConfig.assetsBaseUrl);
    m_ui->legacyFMLLibsURL->setPlaceholderText(BuildConfig.fmlLibsBaseUrl);
    m_ui->userAgentLineEdit->setPlaceholderText(BuildConfig.userAgent);

    loadSettings();
    m_ui->baseURLNote->hide();
    // Holds a combo index, not a paste type: the entry that the address in the field belongs to.
    m_baseURLPasteType = m_ui->pasteTypeComboBox->currentIndex();
    // Connected after loading, so that selecting the stored type does not bring up the note.
    connect(m_ui->pasteTypeComboBox, &QComboBox::currentIndexChanged, this, &APIPage::updateBaseURLNote);
    connect(m_ui->baseURLEntry, &QLineEdit::textEdited, this, &APIPage::resetBaseURLNote);
}

APIPage::~APIPage() = default;

void APIPage::addSecretFields(const ModPlatform::PlatformRegistry& platforms)
{
    // Between the Microsoft client id and the blocked mods' fallback.
    QBoxLayout* keys = m_ui->verticalLayout_keys;
    // Each platform takes four layout places, a spacing and three widgets, and moves this index
    // past them. Starting at 5, the first fills 5 to 8 and the next begins at 9, so the platforms
    // keep their order and stay above the checkbox.
    int at = keys->indexOf(m_ui->FallbackMRBlockedMods);
    for (const ModPlatform::PlatformRegistry::Entry& platform : platforms.all()) {
        const QStringList secret = platform->secretSetting();
        if (secret.isEmpty())
            continue;
        SecretField field{platform, new QLabel(this), new QLineEdit(this), new QLabel(this)};
        // loadSettings() and applySettings() use this object name as the settings key; renaming
        // the edit would cut it off from its value.
        field.edit->setObjectName(secret.first());
        field.edit->setEchoMode(QLineEdit::Password);
        field.label->setBuddy(field.edit);
        field.label->setWordWrap(true);
        field.note->setTextFormat(Qt::RichText);
        field.note->setWordWrap(true);
        DesktopLinks::openWebLinks(field.note);
        keys->insertSpacing(at++, 12);
        for (QWidget* widget :
             {static_cast<QWidget*>(field.label), static_cast<QWidget*>(field.edit), static_cast<QWidget*>(field.note)})
            keys->insertWidget(at++, widget);
        m_secretFields.append(field);
    }
    translateSecretFields();
}

void APIPage::translateSecretFields()
{
    for (const SecretField& field : std::as_const(m_secretFields)) {
        const ModPlatform::Platform::SecretField texts = field.platform->secretField();
        // Each text may be null: the label then falls back to the platform's name, the placeholder
        // to empty, and the note is hidden.
        field.label->setText(texts.label ? tr(texts.label) : field.platform->readableName());
        field.edit->setPlaceholderText(texts.placeholder ? tr(texts.placeholder) : QString());
        field.note->setText(texts.note ? tr(texts.note) : QString());
        field.note->setVisible(texts.note != nullptr);
    }
}

void APIPage::retranslate()
{
    m_ui->retranslateUi(this);
    // These fields are made in code, so retranslateUi() does not know them.
    translateSecretFields();
}

bool APIPage::apply()
{
    applySettings();
    return true;
}

void APIPage::updateBaseURLPlaceholder(int index)
{
    const int type = m_ui->pasteTypeComboBox->itemData(index).toInt();
    // Guards the table lookup; a type outside it leaves the placeholder as it was.
    if (type >= 0 && type < int(PasteUpload::PasteTypes.size()))
        m_ui->baseURLEntry->setPlaceholderText(PasteUpload::PasteTypes[type].defaultBase);
}

void APIPage::updateBaseURLNote(int index)
{
    // The note appears when a filled-in address is kept while another paste type is chosen. With
    // an address entered for index 0, choosing 2 shows the note and going back to 0 hides it. An
    // empty address leaves the note as it is.
    if (index == m_baseURLPasteType)
        m_ui->baseURLNote->hide();
    else if (!m_ui->baseURLEntry->text().isEmpty())
        m_ui->baseURLNote->show();
}

void APIPage::resetBaseURLNote()
{
    // Runs on textEdited, which only the user's typing emits, not setText(). An edited address is
    // taken to belong to the type selected now.
    m_ui->baseURLNote->hide();
    m_baseURLPasteType = m_ui->pasteTypeComboBox->currentIndex();
}

void APIPage::loadSettings()
{
    const int pasteType = m_settings->get("PastebinType").toInt();
    m_ui->baseURLEntry->setText(m_settings->get("PastebinCustomAPIBase").toString());
    const int index = m_ui->pasteTypeComboBox->findData(pasteType);
    // A stored type that the combo does not offer falls back to LogShare, and its address is
    // dropped because it was meant for another service.
    if (index == -1) {
        m_ui->pasteTypeComboBox->setCurrentIndex(m_ui->pasteTypeComboBox->findData(int(PasteUpload::LogShare)));
        m_ui->baseURLEntry->clear();
    } else {
        m_ui->pasteTypeComboBox->setCurrentIndex(index);
    }

    m_ui->FallbackMRBlockedMods->setChecked(m_settings->get("FallbackMRBlockedMods").toBool());
    m_ui->msaClientID->setText(m_settings->get("MSAClientIDOverride").toString());
    m_ui->metaURL->setText(m_settings->get("MetaURLOverride").toString());
    m_ui->resourceURL->setText(m_settings->get("ResourceURLOverride").toString());
    m_ui->legacyFMLLibsURL->setText(m_settings->get("LegacyFMLLibsURLOverride").toString());
    for (const SecretField& field : std::as_const(m_secretFields))
        field.edit->setText(m_settings->get(field.edit->objectName()).toString());
    m_ui->userAgentLineEdit->setText(m_settings->get("UserAgentOverride").toString());
    m_ui->technicClientID->setText(m_settings->get("TechnicClientID").toString());
}

QString APIPage::fixUpServerUrl(const QString& text)
{
    QUrl url(text, QUrl::TolerantMode);
    // Without this return an empty field would gain a slash and be stored as "/" instead of no
    // override.
    if (url.isEmpty())
        return QString();
    // The path is read decoded and set in decoded mode, so escapes are not encoded twice. "/meta"
    // becomes "/meta/", and a path that ends in a slash is left alone.
    if (!url.path(QUrl::FullyDecoded).endsWith('/'))
        url.setPath(url.path(QUrl::FullyDecoded) + '/', QUrl::DecodedMode);
    // host() gives an IPv6 address without brackets, hence the bare form here. Plain http stays
    // for these three names; for other hosts only the scheme changes.
    static const QStringList localHosts = {"localhost", "127.0.0.1", "::1"};
    if (url.scheme() == "http" && !localHosts.contains(url.host()))
        url.setScheme("https");
    return url.toString();
}

void APIPage::applySettings()
{
    m_settings->set("PastebinType", m_ui->pasteTypeComboBox->currentData().toInt());
    m_settings->set("PastebinCustomAPIBase", m_ui->baseURLEntry->text());
    m_settings->set("MSAClientIDOverride", m_ui->msaClientID->text());
    // Only these three addresses are normalised; the paste address above is stored as typed. The
    // fields keep showing the typed text until loadSettings() runs again.
    const QString meta = fixUpServerUrl(m_ui->metaURL->text());
    const QString resources = fixUpServerUrl(m_ui->resourceURL->text());
    const QString fmlLibs = fixUpServerUrl(m_ui->legacyFMLLibsURL->text());
    m_settings->set("FallbackMRBlockedMods", m_ui->FallbackMRBlockedMods->isChecked());
    m_settings->set("MetaURLOverride", meta);
    m_settings->set("ResourceURLOverride", resources);
    m_settings->set("LegacyFMLLibsURLOverride", fmlLibs);
    // Keys go through storeSecretSetting() rather than a plain set(), unlike the other values
    // here.
    for (const SecretField& field : std::as_const(m_secretFields))
        storeSecretSetting(m_settings, field.edit->objectName(), field.edit->text());
    m_settings->set("UserAgentOverride", m_ui->userAgentLineEdit->text());
    m_settings->set("TechnicClientID", m_ui->technicClientID->text());
}
