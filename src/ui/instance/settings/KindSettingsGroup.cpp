/*
 * Ties a check box and an optional folder field directly to an instance's settings, so there is no
 * separate save step. The constructor builds and connects the controls, load() fills them from the
 * settings, and from then on a toggle, a finished edit or a chosen folder is written back at once.
 * The copied row supplies the setting names and the texts. Where it has no folder setting, no
 * field is made and m_path stays null.
 */
#include "KindSettingsGroup.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>

#include "minecraft/MinecraftInstance.h"
#include "settings/SettingsObject.h"
#include "ui/util/FileDialogs.h"

KindSettingsGroup::KindSettingsGroup(const ResourceKind& kind, MinecraftInstance* instance, QWidget* parent)
    : QGroupBox(parent), m_kind(kind), m_instance(instance)
{
    setObjectName(m_kind.id + "SettingsGroup");
    const ResourceKind::Switch& texts = m_kind.settingsGroup;
    setTitle(texts.title.isEmpty() ? m_kind.page.displayName.text() : texts.title.text());
    setCheckable(true);
    auto* layout = new QVBoxLayout(this);
    if (!texts.description.isEmpty()) {
        auto* description = new QLabel(texts.description.text(), this);
        description->setWordWrap(true);
        layout->addWidget(description);
    }
    // Unchecking also resets the folder, so a custom path does not outlive the switch.
    connect(this, &QGroupBox::toggled, this, [this](bool checked) {
        SettingsObject* settings = m_instance->settings();
        settings->set(m_kind.enabledSetting, checked);
        if (!checked && !m_kind.folderSetting.isEmpty())
            settings->reset(m_kind.folderSetting);
    });
    if (m_kind.folderSetting.isEmpty())
        return;
    layout->addSpacing(6);
    layout->addWidget(new QLabel(tr("Folder Path"), this));
    auto* row = new QHBoxLayout();
    m_path = new QLineEdit(this);
    m_path->setObjectName(m_kind.id + "PathEdit");
    m_path->setPlaceholderText(m_kind.folder);
    auto* browseButton = new QPushButton(tr("Browse"), this);
    browseButton->setObjectName(m_kind.id + "PathBrowse");
    row->addWidget(m_path);
    row->addWidget(browseButton);
    layout->addLayout(row);
    connect(m_path, &QLineEdit::editingFinished, this, &KindSettingsGroup::storePath);
    connect(browseButton, &QPushButton::clicked, this, &KindSettingsGroup::browse);
}

void KindSettingsGroup::load()
{
    // Without the blocker, showing an unchecked group would run the toggled handler and reset the
    // folder setting before it is read below.
    const QSignalBlocker blocker(this);
    SettingsObject* settings = m_instance->settings();
    setChecked(settings->get(m_kind.enabledSetting).toBool());
    if (m_path)
        m_path->setText(settings->get(m_kind.folderSetting).toString().trimmed());
}

void KindSettingsGroup::storePath()
{
    // Typed backslashes become slashes: mods\extra is shown and stored as mods/extra.
    m_path->setText(m_path->text().replace('\\', '/'));
    m_instance->settings()->set(m_kind.folderSetting, m_path->text());
}

void KindSettingsGroup::browse()
{
    const ResourceKind::Switch& texts = m_kind.settingsGroup;
    QString path = FileDialogs::folder(
        {this, texts.browseTitle.isEmpty() ? title() : texts.browseTitle.text(), m_instance->gameRoot()});
    if (path.isEmpty())
        return;
    // A folder inside the instance is kept relative to the game root, so the instance can move.
    if (QUrl::fromLocalFile(m_instance->instanceRoot()).isParentOf(QUrl::fromLocalFile(path)))
        path = QDir(m_instance->gameRoot()).relativeFilePath(path);
    // setText() does not emit editingFinished, so the path is stored here too. With game root
    // /i/a/game, a chosen /i/a/shared arrives here as ../shared.
    m_path->setText(path);
    m_instance->settings()->set(m_kind.folderSetting, path);
}
