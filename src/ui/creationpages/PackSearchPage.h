#pragma once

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
    void setSearchTerm(QString term) override;
    QString getSerachTerm() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    // `services` outlive the page and the tasks it suggests.
    PackSearchPage(NewInstanceSuggestions* dialog, const PackServices& services, QWidget* parent);

    // The field that holds the search text, once the page's form is set up.
    void setSearchEdit(QLineEdit* edit) { m_searchEdit = edit; }
    // Runs `search` as the player types in the search field: 350 ms after the last key, at once on Return.
    void searchAsTyped(std::function<void()> search);

    NewInstanceSuggestions* const m_dialog;
    const PackServices m_services;

private:
    QLineEdit* m_searchEdit = nullptr;
    std::function<void()> m_typedSearch;
    QTimer m_typingTimer;
};
