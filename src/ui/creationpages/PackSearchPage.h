#pragma once

#include <QIcon>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "modpacks/PackServices.h"
#include "ui/creationpages/ModpackProviderBasePage.h"
#include "ui/framework/BasePage.h"

class NewInstanceSuggestions;
class QLineEdit;

// A new-instance page that finds packs on one source and suggests one of them to the dialog; its search text
// goes along when the player turns to another such page.
class PackSearchPage : public QWidget, public BasePage, public ModpackProviderBasePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PackSearchPage)
public:
    // What names the page among the dialog's pages. A name to translate is marked (QT_TR_NOOP) in the page's
    // constructor, so it is translated in the page's context; a platform's own name stays as it is.
    struct Identity
    {
        QString id;
        const char* displayName;
        QString iconName;
        QString helpPage;
    };

    QString id() const override { return m_identity.id; }
    QString displayName() const override;
    QIcon icon() const override { return QIcon::fromTheme(m_identity.iconName); }
    QString helpPage() const override { return m_identity.helpPage; }

    void retranslate() override;
    void setSearchTerm(QString term) override;
    QString getSerachTerm() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    // `services` outlive the page and the tasks it suggests.
    PackSearchPage(Identity identity, NewInstanceSuggestions* dialog, const PackServices& services, QWidget* parent);

    // Sets the designer form up on the page; a change of language translates it again.
    template <typename Form>
    void setUpForm(Form& form)
    {
        form.setupUi(this);
        m_retranslateForm = [this, &form] { form.retranslateUi(this); };
    }
    // The field that holds the search text, once the page's form is set up.
    void setSearchEdit(QLineEdit* edit) { m_searchEdit = edit; }
    // Runs `search` as the player types in the search field: 350 ms after the last key, at once on Return.
    void searchAsTyped(std::function<void()> search);

    NewInstanceSuggestions* const m_dialog;
    const PackServices m_services;

private:
    const Identity m_identity;
    std::function<void()> m_retranslateForm;
    QLineEdit* m_searchEdit = nullptr;
    std::function<void()> m_typedSearch;
    QTimer m_typingTimer;
};
