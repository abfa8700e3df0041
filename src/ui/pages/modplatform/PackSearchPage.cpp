/*
 * Passes the search text to and from a line edit that setSearchEdit() must supply before either
 * accessor runs.
 */
#include "PackSearchPage.h"

#include <QLineEdit>

PackSearchPage::PackSearchPage(NewInstanceDialog* dialog, const PackServices& services, QWidget* parent)
    : QWidget(parent), m_dialog(dialog), m_services(services)
{}

void PackSearchPage::setSearchTerm(QString term)
{
    m_searchEdit->setText(term);
}

QString PackSearchPage::getSerachTerm() const
{
    return m_searchEdit->text();
}
