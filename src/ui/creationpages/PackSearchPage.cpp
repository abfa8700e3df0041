/*
 * Gives a pack page its name, its search text and searching while typing: key presses in the
 * search field reach eventFilter(), which starts the search or its delay.
 */
#include "PackSearchPage.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>

#include "ui/creationpages/PackPageWidgets.h"

PackSearchPage::PackSearchPage(Identity identity,
                               NewInstanceSuggestions* dialog,
                               const PackServices& services,
                               QWidget* parent)
    : QWidget(parent), m_dialog(dialog), m_services(services), m_identity(std::move(identity))
{}

QString PackSearchPage::displayName() const
{
    // metaObject() is virtual, so the context is the class name of the derived page; a text
    // without a translation comes back unchanged.
    return QCoreApplication::translate(metaObject()->className(), m_identity.displayName);
}

void PackSearchPage::retranslate()
{
    if (m_retranslateForm)
        m_retranslateForm();
}

void PackSearchPage::setSearchTerm(QString term)
{
    m_searchEdit->setText(term);
}

QString PackSearchPage::getSerachTerm() const
{
    return m_searchEdit->text();
}

void PackSearchPage::searchAsTyped(std::function<void()> search)
{
    // The field must have been set with setSearchEdit() before this, as it is used here unchecked.
    m_typedSearch = std::move(search);
    PackPageWidgets::setUpSearchDelay(m_typingTimer, this, m_typedSearch);
    m_searchEdit->installEventFilter(this);
}

bool PackSearchPage::eventFilter(QObject* watched, QEvent* event)
{
    if (m_typedSearch && watched == m_searchEdit && event->type() == QEvent::KeyPress &&
        PackPageWidgets::searchKeyPressed(event, m_typingTimer, m_typedSearch))
        return true;
    return QWidget::eventFilter(watched, event);
}
