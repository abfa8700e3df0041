#include "APIPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "base/BuildConfig.h"
#include "settings/SettingsObject.h"
#include "sharing/PasteUpload.h"
#include "ui/settings/SecretSetting.h"

namespace {
const QRegularExpression& apiPageValidUrlRegExp()
{
    static const QRegularExpression pattern("https?://.+");
    return pattern;
}

const QRegularExpression& apiPageValidMsaClientId()
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
    return pattern;
}

template <typename W>
W* makeApiPageWidget(QWidget* parent, const char* name)
{
    auto* widget = new W(parent);
    widget->setObjectName(name);
    return widget;
}

QLabel* makeApiPageRichLabel(QWidget* parent, const char* name)
{
    auto* label = makeApiPageWidget<QLabel>(parent, name);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setOpenExternalLinks(true);
    return label;
}
}  // namespace

APIPage::APIPage(SettingsObject* settings, QWidget* parent) : QWidget(parent), m_settings(settings)
{
    setupUi();
    for (int type : {int(PasteUpload::LogShare), int(PasteUpload::FileHost), int(PasteUpload::MultiFilePaste),
                     int(PasteUpload::Hastebin)})
        pasteTypeComboBox->addItem(PasteUpload::PasteTypes[type].name, type);
    connect(pasteTypeComboBox, &QComboBox::currentIndexChanged, this, &APIPage::updateBaseURLPlaceholder);
    updateBaseURLPlaceholder(pasteTypeComboBox->currentIndex());

    for (QLineEdit* edit : {baseURLEntry, metaURL, resourceURL, legacyFMLLibsURL})
        edit->setValidator(new QRegularExpressionValidator(apiPageValidUrlRegExp(), edit));
    msaClientID->setValidator(new QRegularExpressionValidator(apiPageValidMsaClientId(), msaClientID));

    metaURL->setPlaceholderText(BuildConfig.metaUrl);
    resourceURL->setPlaceholderText(BuildConfig.assetsBaseUrl);
    legacyFMLLibsURL->setPlaceholderText(BuildConfig.fmlLibsBaseUrl);
    userAgentLineEdit->setPlaceholderText(BuildConfig.userAgent);

    loadSettings();
    baseURLNote->hide();
    m_baseURLPasteType = pasteTypeComboBox->currentIndex();
    connect(pasteTypeComboBox, &QComboBox::currentIndexChanged, this, &APIPage::updateBaseURLNote);
    connect(baseURLEntry, &QLineEdit::textEdited, this, &APIPage::resetBaseURLNote);
}

void APIPage::setupUi()
{
    setObjectName("APIPage");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    groupBox_paste = makeApiPageWidget<QGroupBox>(content, "groupBox_paste");
    auto* pasteLayout = new QVBoxLayout(groupBox_paste);
    pasteServiceTypeLabel = makeApiPageWidget<QLabel>(groupBox_paste, "pasteServiceTypeLabel");
    pasteTypeComboBox = makeApiPageWidget<QComboBox>(groupBox_paste, "pasteTypeComboBox");
    pasteServiceTypeLabel->setBuddy(pasteTypeComboBox);
    baseURLLabel = makeApiPageWidget<QLabel>(groupBox_paste, "baseURLLabel");
    baseURLEntry = makeApiPageWidget<QLineEdit>(groupBox_paste, "baseURLEntry");
    baseURLEntry->setClearButtonEnabled(true);
    baseURLLabel->setBuddy(baseURLEntry);
    baseURLNote = makeApiPageWidget<QLabel>(groupBox_paste, "baseURLNote");
    baseURLNote->setWordWrap(true);
    for (QWidget* widget : std::initializer_list<QWidget*>{pasteServiceTypeLabel, pasteTypeComboBox, baseURLLabel,
                                                           baseURLEntry, baseURLNote})
        pasteLayout->addWidget(widget);
    layout->addWidget(groupBox_paste);

    const auto addServerGroup = [&](QGroupBox*& box, const char* boxName, QLabel*& note, const char* noteName,
                                    QLineEdit*& edit, const char* editName) {
        box = makeApiPageWidget<QGroupBox>(content, boxName);
        auto* boxLayout = new QVBoxLayout(box);
        note = makeApiPageRichLabel(box, noteName);
        edit = makeApiPageWidget<QLineEdit>(box, editName);
        boxLayout->addWidget(note);
        boxLayout->addWidget(edit);
        layout->addWidget(box);
    };
    addServerGroup(groupBox_meta, "groupBox_meta", label_6, "label_6", metaURL, "metaURL");
    addServerGroup(groupBox_assets, "groupBox_assets", label_7, "label_7", resourceURL, "resourceURL");
    addServerGroup(groupBox_fmllibs, "groupBox_fmllibs", label, "label", legacyFMLLibsURL, "legacyFMLLibsURL");

    groupBox_ua = makeApiPageWidget<QGroupBox>(content, "groupBox_ua");
    auto* uaLayout = new QVBoxLayout(groupBox_ua);
    userAgentLineEdit = makeApiPageWidget<QLineEdit>(groupBox_ua, "userAgentLineEdit");
    userAgentLabel = makeApiPageWidget<QLabel>(groupBox_ua, "userAgentLabel");
    userAgentLabel->setWordWrap(true);
    uaLayout->addWidget(userAgentLineEdit);
    uaLayout->addWidget(userAgentLabel);
    layout->addWidget(groupBox_ua);

    groupBox_msa = makeApiPageWidget<QGroupBox>(content, "groupBox_msa");
    auto* keysLayout = new QVBoxLayout(groupBox_msa);
    msaClientIDLabel = makeApiPageRichLabel(groupBox_msa, "msaClientIDLabel");
    msaClientID = makeApiPageWidget<QLineEdit>(groupBox_msa, "msaClientID");
    msaClientIDLabel->setBuddy(msaClientID);
    label_3 = makeApiPageRichLabel(groupBox_msa, "label_3");
    modrinthTokenLabel = makeApiPageRichLabel(groupBox_msa, "modrinthTokenLabel");
    modrinthToken = makeApiPageWidget<QLineEdit>(groupBox_msa, "modrinthToken");
    modrinthToken->setEchoMode(QLineEdit::Password);
    modrinthTokenLabel->setBuddy(modrinthToken);
    label_8 = makeApiPageRichLabel(groupBox_msa, "label_8");
    flameKeyLabel = makeApiPageRichLabel(groupBox_msa, "flameKeyLabel");
    flameKey = makeApiPageWidget<QLineEdit>(groupBox_msa, "flameKey");
    flameKey->setEchoMode(QLineEdit::Password);
    flameKeyLabel->setBuddy(flameKey);
    label_10 = makeApiPageWidget<QLabel>(groupBox_msa, "label_10");
    label_10->setWordWrap(true);
    FallbackMRBlockedMods = makeApiPageWidget<QCheckBox>(groupBox_msa, "FallbackMRBlockedMods");
    label_12 = makeApiPageWidget<QLabel>(groupBox_msa, "label_12");
    technicClientID = makeApiPageWidget<QLineEdit>(groupBox_msa, "technicClientID");
    label_12->setBuddy(technicClientID);
    label_11 = makeApiPageRichLabel(groupBox_msa, "label_11");
    const QList<QList<QWidget*>> blocks = {
        {msaClientIDLabel, msaClientID, label_3},
        {modrinthTokenLabel, modrinthToken, label_8},
        {flameKeyLabel, flameKey, label_10, FallbackMRBlockedMods},
        {label_12, technicClientID, label_11},
    };
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (i > 0)
            keysLayout->addSpacing(12);
        for (QWidget* widget : blocks[i])
            keysLayout->addWidget(widget);
    }
    layout->addWidget(groupBox_msa);
    layout->addStretch(1);

    retranslateUi();
}

void APIPage::retranslateUi()
{
    groupBox_paste->setTitle(tr("&Pastebin Service"));
    pasteServiceTypeLabel->setText(tr("Paste Service &Type"));
    baseURLLabel->setText(tr("Base &URL"));
    baseURLNote->setText(
        tr("Note: you probably want to change or clear the Base URL after changing the paste "
           "service type."));
    groupBox_meta->setTitle(tr("Meta&data Server"));
    label_6->setText(tr("You can set this to a third-party metadata server to use patched libraries or other hacks."));
    groupBox_assets->setTitle(tr("Assets Server"));
    label_7->setText(tr("You can set this to another server if you have problems with downloading assets."));
    groupBox_fmllibs->setTitle(tr("Legacy FML Libraries Server"));
    label->setText(
        tr("You can set this to another server if you have problems with downloading legacy FML "
           "libraries (Minecraft 1.5.2 and earlier)."));
    groupBox_ua->setTitle(tr("User Agent"));
    userAgentLabel->setText(
        tr("Enter a custom User Agent here. The special string $LAUNCHER_VER will be replaced "
           "with the version of the launcher."));
    groupBox_msa->setTitle(tr("&API Keys"));
    msaClientIDLabel->setText(tr("&Microsoft Authentication"));
    msaClientID->setPlaceholderText(tr("Use Default"));
    label_3->setText(
        tr("Note: you probably don't need to set this if logging in via Microsoft Authentication already works."));
    modrinthTokenLabel->setText(tr("Mod&rinth"));
    modrinthToken->setPlaceholderText(tr("Use None"));
    label_8->setText(
        tr("Note: you only need to set this to access private data. Read the <a "
           "href=\"https://docs.modrinth.com/api/#authentication\">documentation</a> for more information."));
    flameKeyLabel->setText(tr("&CurseForge"));
    flameKey->setPlaceholderText(tr("Use Default"));
    label_10->setText(tr("Note: you probably don't need to set this if CurseForge already works."));
    FallbackMRBlockedMods->setText(tr("Enable fallback to Modrinth for blocked mods"));
    label_12->setText(tr("&Technic"));
    technicClientID->setPlaceholderText(tr("Use Default"));
    label_11->setText(tr("Note: you only need to set this to access private data."));
}

bool APIPage::apply()
{
    applySettings();
    return true;
}

void APIPage::updateBaseURLPlaceholder(int index)
{
    const int type = pasteTypeComboBox->itemData(index).toInt();
    if (type >= 0 && type < int(PasteUpload::PasteTypes.size()))
        baseURLEntry->setPlaceholderText(PasteUpload::PasteTypes[type].defaultBase);
}

void APIPage::updateBaseURLNote(int index)
{
    if (index == m_baseURLPasteType)
        baseURLNote->hide();
    else if (!baseURLEntry->text().isEmpty())
        baseURLNote->show();
}

void APIPage::resetBaseURLNote()
{
    baseURLNote->hide();
    m_baseURLPasteType = pasteTypeComboBox->currentIndex();
}

void APIPage::loadSettings()
{
    const int pasteType = m_settings->get("PastebinType").toInt();
    baseURLEntry->setText(m_settings->get("PastebinCustomAPIBase").toString());
    const int index = pasteTypeComboBox->findData(pasteType);
    if (index == -1) {
        pasteTypeComboBox->setCurrentIndex(pasteTypeComboBox->findData(int(PasteUpload::LogShare)));
        baseURLEntry->clear();
    } else {
        pasteTypeComboBox->setCurrentIndex(index);
    }

    FallbackMRBlockedMods->setChecked(m_settings->get("FallbackMRBlockedMods").toBool());
    msaClientID->setText(m_settings->get("MSAClientIDOverride").toString());
    metaURL->setText(m_settings->get("MetaURLOverride").toString());
    resourceURL->setText(m_settings->get("ResourceURLOverride").toString());
    legacyFMLLibsURL->setText(m_settings->get("LegacyFMLLibsURLOverride").toString());
    flameKey->setText(m_settings->get("FlameKeyOverride").toString());
    modrinthToken->setText(m_settings->get("ModrinthToken").toString());
    userAgentLineEdit->setText(m_settings->get("UserAgentOverride").toString());
    technicClientID->setText(m_settings->get("TechnicClientID").toString());
}

QString APIPage::fixUpServerUrl(const QString& text)
{
    QUrl url(text, QUrl::TolerantMode);
    if (url.isEmpty())
        return QString();
    if (!url.path(QUrl::FullyDecoded).endsWith('/'))
        url.setPath(url.path(QUrl::FullyDecoded) + '/', QUrl::DecodedMode);
    static const QStringList localHosts = {"localhost", "127.0.0.1", "::1"};
    if (url.scheme() == "http" && !localHosts.contains(url.host()))
        url.setScheme("https");
    return url.toString();
}

void APIPage::applySettings()
{
    m_settings->set("PastebinType", pasteTypeComboBox->currentData().toInt());
    m_settings->set("PastebinCustomAPIBase", baseURLEntry->text());
    m_settings->set("MSAClientIDOverride", msaClientID->text());
    const QString meta = fixUpServerUrl(metaURL->text());
    const QString resources = fixUpServerUrl(resourceURL->text());
    const QString fmlLibs = fixUpServerUrl(legacyFMLLibsURL->text());
    m_settings->set("FallbackMRBlockedMods", FallbackMRBlockedMods->isChecked());
    m_settings->set("MetaURLOverride", meta);
    m_settings->set("ResourceURLOverride", resources);
    m_settings->set("LegacyFMLLibsURLOverride", fmlLibs);
    storeSecretSetting(m_settings, "FlameKeyOverride", flameKey->text());
    storeSecretSetting(m_settings, "ModrinthToken", modrinthToken->text());
    m_settings->set("UserAgentOverride", userAgentLineEdit->text());
    m_settings->set("TechnicClientID", technicClientID->text());
}
