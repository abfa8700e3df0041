#pragma once

#include <QString>
#include <QWidget>

#include "modpacks/PackServices.h"
#include "ui/framework/BasePage.h"
#include "ui/pages/modplatform/ModpackProviderBasePage.h"

class NewInstanceDialog;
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

protected:
    // `services` outlive the page and the tasks it suggests.
    PackSearchPage(NewInstanceDialog* dialog, const PackServices& services, QWidget* parent);

    // The field that holds the search text, once the page's form is set up.
    void setSearchEdit(QLineEdit* edit) { m_searchEdit = edit; }

    NewInstanceDialog* const m_dialog;
    const PackServices m_services;

private:
    QLineEdit* m_searchEdit = nullptr;
};
