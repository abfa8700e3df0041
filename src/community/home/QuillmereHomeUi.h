#pragma once

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QVariant>
#include <array>

#include "QuillmereHome.h"

class QAction;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QMenu;
class QProgressBar;
class QStackedWidget;
class QTimer;
class QuillmereFeed;

// One onboarding step: its row and the button that does it.
struct QuillmereHomeStepRow
{
    QFrame* frame = nullptr;
    QLabel* number = nullptr;
    QLabel* title = nullptr;
    QLabel* detail = nullptr;
    QLabel* badge = nullptr;
    QPushButton* button = nullptr;
};

// The home's widgets; the widgets themselves belong to their Qt parents.
struct QuillmereHome::Ui
{
    QPointer<QPushButton> connectionButton;
    QTimer* connectionTimer = nullptr;
    bool connectionAlternate = false;
    QPushButton* connectionTarget = nullptr;
    QMenu* connectionMenu = nullptr;
    QAction* connectionRefreshAction = nullptr;
    QAction* connectionProfileAction = nullptr;
    QAction* connectionMicrosoftAction = nullptr;
    QAction* connectionDisconnectAction = nullptr;
    QAction* connectionPackAction = nullptr;
    std::array<QuillmereHomeStepRow, 5> rows{};
    QLabel* eyebrow = nullptr;
    QLabel* heading = nullptr;
    QLabel* subtitle = nullptr;
    QLabel* serverStatus = nullptr;
    QLabel* previewNotice = nullptr;
    QLabel* historicalBadge = nullptr;
    QLabel* helpText = nullptr;
    QLabel* footerVersion = nullptr;
    QLabel* codeValue = nullptr;
    QLabel* codeHelp = nullptr;
    QWidget* previewBar = nullptr;
    QWidget* codeRow = nullptr;
    QWidget* inlineAccounts = nullptr;
    QWidget* communityHome = nullptr;
    QWidget* readyCodeBar = nullptr;
    QWidget* toolsBar = nullptr;
    QWidget* dashboardPage = nullptr;
    QWidget* surface = nullptr;
    QHBoxLayout* surfaceLayout = nullptr;
    QWidget* content = nullptr;
    QLabel* dashboardMessage = nullptr;
    QPushButton* startSetup = nullptr;
    QFrame* header = nullptr;
    QFrame* footer = nullptr;
    QList<QuillmereFeed*> feeds;
    QList<QLabel*> communityTitles;
    QLabel* readyCodeValue = nullptr;
    QPushButton* readyCodeToggle = nullptr;
    QPushButton* readyCodeCopy = nullptr;
    QComboBox* scenarios = nullptr;
    QPushButton* discordSessionConnect = nullptr;
    QPushButton* discordSessionRefresh = nullptr;
    QStackedWidget* homeBody = nullptr;
    QLabel* packSummary = nullptr;
    QLabel* feedback = nullptr;
    QPushButton* setupToggle = nullptr;
    QPushButton* resetPreview = nullptr;
    QPushButton* play = nullptr;
    QPushButton* mods = nullptr;
    QPushButton* shaders = nullptr;
    QPushButton* instanceSettings = nullptr;
    QPushButton* advanced = nullptr;
    QPushButton* settings = nullptr;
    QPushButton* news = nullptr;
    QPushButton* site = nullptr;
    QPushButton* help = nullptr;
    QPushButton* copyCode = nullptr;
    QPushButton* sponsor = nullptr;
    QPushButton* playModes = nullptr;
    QAction* playModeMain = nullptr;
    QAction* playModeJoin = nullptr;
    QProgressBar* installationProgress = nullptr;
};

namespace QuillmereHomeStyle {
// A push button of the home: pointing-hand cursor, at least 34 pixels high.
QPushButton* button(QWidget* parent, const QString& objectName);
// Sets a property the style sheet tests and re-polishes the widget, only when the value changes: a refresh
// that changes nothing restyles nothing.
void setStyleProperty(QWidget* widget, const char* name, const QVariant& value);
// Outside text as a tool tip: Qt would render HTML-looking text as rich text (loading its images).
QString plainToolTip(const QString& text);
}  // namespace QuillmereHomeStyle
