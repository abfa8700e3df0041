/*
 * Builds the dialog in code and keeps its OK button in step with the two text fields. Each edit of
 * either field runs updateDialogState(), which derives a uid proposal from the name, shows it as
 * the uid field's placeholder and then checks the result. The placeholder is thus part of the
 * state: uid() falls back to it when nothing is typed.
 */
#include "NewComponentDialog.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

NewComponentDialog::NewComponentDialog(const QString& name, const QString& uid, QWidget* parent) : QDialog(parent)
{
    setObjectName("NewComponentDialog");
    setWindowModality(Qt::ApplicationModal);
    setModal(true);
    setWindowIcon(QIcon(":/icons/toolbar/copy"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName("verticalLayout");
    m_nameTextBox = new QLineEdit(this);
    m_nameTextBox->setObjectName("nameTextBox");
    m_uidTextBox = new QLineEdit(this);
    m_uidTextBox->setObjectName("uidTextBox");
    auto* line = new QFrame(this);
    line->setObjectName("line");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttonBox->setObjectName("buttonBox");
    layout->addWidget(m_nameTextBox);
    layout->addWidget(m_uidTextBox);
    layout->addWidget(line);
    layout->addWidget(m_buttonBox);
    setTabOrder(m_nameTextBox, m_uidTextBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setWindowTitle(tr("Add Empty Component"));
    m_nameTextBox->setPlaceholderText(tr("Name"));
    m_uidTextBox->setPlaceholderText(tr("uid"));
    resize(minimumSizeHint());

    m_nameTextBox->setText(name);
    m_uidTextBox->setText(uid);
    // Connected after the initial texts are set, so the first check is the explicit call below,
    // once the default placeholder is known.
    connect(m_nameTextBox, &QLineEdit::textChanged, this, &NewComponentDialog::updateDialogState);
    connect(m_uidTextBox, &QLineEdit::textChanged, this, &NewComponentDialog::updateDialogState);
    m_nameTextBox->setFocus(Qt::OtherFocusReason);
    m_buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    m_buttonBox->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    // Must be taken before the first updateDialogState(), which overwrites the placeholder; uid()
    // compares against it to tell a hint from a proposal.
    m_defaultPlaceholder = m_uidTextBox->placeholderText();
    updateDialogState();
}

void NewComponentDialog::setBlacklist(QStringList uids)
{
    m_blacklist = std::move(uids);
}

QString NewComponentDialog::name() const
{
    return m_nameTextBox->text().trimmed();
}

QString NewComponentDialog::uid() const
{
    const QString typed = m_uidTextBox->text().trimmed();
    if (!typed.isEmpty())
        return typed;
    const QString proposed = m_uidTextBox->placeholderText().trimmed();
    // The default hint is not a uid. An empty answer keeps OK disabled.
    if (proposed.isEmpty() || proposed == m_defaultPlaceholder)
        return {};
    return proposed;
}

bool NewComponentDialog::isUsableUid(const QString& uid)
{
    static const QRegularExpression s_plainUid("^[A-Za-z0-9._-]+$");
    // The dot is an allowed character, so "a..b" passes the pattern and needs the second test.
    return s_plainUid.match(uid).hasMatch() && !uid.contains("..");
}

void NewComponentDialog::updateDialogState()
{
    static const QRegularExpression s_removeChars("[^a-z]");
    // Only a to z survive: "My Mod 2" becomes "mymod" and proposes "org.orvidex.custom.mymod". A
    // name such as "123" leaves nothing, so the default hint returns and a uid has to be typed.
    const QString proposal = m_nameTextBox->text().toLower().remove(s_removeChars);
    m_uidTextBox->setPlaceholderText(proposal.isEmpty() ? m_defaultPlaceholder : "org.orvidex.custom." + proposal);
    // Read after the placeholder is set, since uid() may answer with the new proposal.
    const QString id = uid();
    const bool usable = !name().isEmpty() && !id.isEmpty() && isUsableUid(id) && !m_blacklist.contains(id);
    m_buttonBox->button(QDialogButtonBox::Ok)->setEnabled(usable);
    m_buttonBox->button(QDialogButtonBox::Cancel)->setEnabled(true);
}
