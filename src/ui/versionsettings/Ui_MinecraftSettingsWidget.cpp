/*
 * Builds the settings form in plain C++ and fills in its translated texts. setupUi creates the
 * widgets from the outside in, five tab pages and then their contents, and hands each one a parent
 * and an object name through make. It leaves almost all wording to retranslateUi, which it calls
 * at the end, once every pointer that function uses is set. The two loader tables drive both
 * steps: names while the boxes are created, texts while they are labelled. No signals are
 * connected here, so the form holds layout and starting state but no behaviour.
 */
#include "Ui_MinecraftSettingsWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/instances/CustomCommands.h"
#include "ui/instances/EnvironmentVariables.h"

namespace {
// Creates a widget under a parent, which then owns and deletes it, so callers keep plain pointers.
// T needs a constructor that takes just a QWidget*, and its full definition must be visible, which
// is why the headers of the two custom widgets are included above.
template <typename T>
T* make(QWidget* parent, const char* name)
{
    auto* widget = new T(parent);
    widget->setObjectName(name);
    return widget;
}

// The form class is no QObject and has no tr of its own. The context string is half of the lookup
// key, so changing it, or a source text, detaches existing translations. When no translation is
// found, translate returns the source text itself.
QString tr(const char* text)
{
    return QCoreApplication::translate("MinecraftSettingsWidget", text);
}

// Object names of the loader check boxes. This table and loaderTexts are matched by index: entry 6
// is btaBabric here and "BTA (Babric)" there. Add, remove or move entries in both at once.
const char* const loaderNames[] = {"neoForge", "forge",     "fabric",       "quilt",   "liteLoader",
                                   "babric",   "btaBabric", "legacyFabric", "ornithe", "rift"};
const char* const loaderTexts[] = {"NeoForge", "Forge",        "Fabric",        "Quilt",   "LiteLoader",
                                   "Babric",   "BTA (Babric)", "Legacy Fabric", "Ornithe", "Rift"};

// A scroll area whose content stacks the given widgets.
QWidget* scrollPage(QWidget* page, const char* areaName, const char* contentName, QScrollArea** area = nullptr)
{
    auto* layout = new QVBoxLayout(page);
    auto* scroll = make<QScrollArea>(page, areaName);
    // Lets the content widget grow and shrink with the area; without it the content would keep its
    // own size and leave the rest of the page blank.
    scroll->setWidgetResizable(true);
    auto* content = make<QWidget>(scroll, contentName);
    // The scroll area takes ownership of the content here, so the returned pointer is only for
    // filling it.
    scroll->setWidget(content);
    layout->addWidget(scroll);
    if (area)
        *area = scroll;
    return content;
}
}  // namespace

// Meant to run once per object: loaderBoxes is appended to and not cleared first, and
// retranslateUi uses its size to index a table of ten texts.
void Ui_MinecraftSettingsWidget::setupUi(QWidget* form)
{
    // A name the caller has already given the form is kept.
    if (form->objectName().isEmpty())
        form->setObjectName("MinecraftSettingsWidget");
    form->resize(653, 600);
    auto* verticalLayout = new QVBoxLayout(form);
    verticalLayout->setContentsMargins(0, 0, 6, 0);
    openGlobalSettingsButton = make<QCommandLinkButton>(form, "openGlobalSettingsButton");
    verticalLayout->addWidget(openGlobalSettingsButton);
    settingsTabs = make<QTabWidget>(form, "settingsTabs");
    verticalLayout->addWidget(settingsTabs);

    // General
    generalPage = make<QWidget>(settingsTabs, "generalPage");
    QWidget* general = scrollPage(generalPage, "scrollArea", "scrollAreaWidgetContents");
    auto* generalLayout = new QVBoxLayout(general);

    windowSizeGroupBox = make<QGroupBox>(general, "windowSizeGroupBox");
    auto* windowGrid = new QGridLayout(windowSizeGroupBox);
    maximizedCheckBox = make<QCheckBox>(windowSizeGroupBox, "maximizedCheckBox");
    // Spans all six columns of the grid, 0 to 5, which the size row below needs for its label, two
    // boxes, sign, unit and spacer.
    windowGrid->addWidget(maximizedCheckBox, 0, 0, 1, 6);
    maximizedWarning = make<QLabel>(windowSizeGroupBox, "maximizedWarning");
    windowGrid->addWidget(maximizedWarning, 1, 0, 1, 6);
    labelWindowWidth = make<QLabel>(windowSizeGroupBox, "labelWindowWidth");
    windowWidthSpinBox = make<QSpinBox>(windowSizeGroupBox, "windowWidthSpinBox");
    windowHeightSpinBox = make<QSpinBox>(windowSizeGroupBox, "windowHeightSpinBox");
    // The range has to come before the values. A new spin box allows 0 to 99, so setting 854 first
    // would be cut down to 99.
    for (QSpinBox* box : {windowWidthSpinBox, windowHeightSpinBox})
        box->setRange(1, 65536);
    windowWidthSpinBox->setValue(854);
    windowHeightSpinBox->setValue(480);
    // The buddy gives the label's "&" shortcut a target: pressing it moves the focus to the width
    // box.
    labelWindowWidth->setBuddy(windowWidthSpinBox);
    auto* times = make<QLabel>(windowSizeGroupBox, "label");
    // The multiplication sign between width and height is the same in every language, so it is set
    // once here and the label needs no member.
    times->setText(QString(QChar(0x00D7)));
    label_2 = make<QLabel>(windowSizeGroupBox, "label_2");
    windowGrid->addWidget(labelWindowWidth, 2, 0);
    windowGrid->addWidget(windowWidthSpinBox, 2, 1);
    windowGrid->addWidget(times, 2, 2);
    windowGrid->addWidget(windowHeightSpinBox, 2, 3);
    windowGrid->addWidget(label_2, 2, 4);
    // Takes up the spare width in column 5, which keeps the size boxes packed together on the left
    // instead of spreading over the row.
    windowGrid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding), 2, 5);
    windowGrid->addItem(new QSpacerItem(0, 6), 3, 0);
    closeAfterLaunchCheck = make<QCheckBox>(windowSizeGroupBox, "closeAfterLaunchCheck");
    windowGrid->addWidget(closeAfterLaunchCheck, 4, 0, 1, 6);
    quitAfterGameStopCheck = make<QCheckBox>(windowSizeGroupBox, "quitAfterGameStopCheck");
    windowGrid->addWidget(quitAfterGameStopCheck, 5, 0, 1, 6);
    generalLayout->addWidget(windowSizeGroupBox);

    consoleSettingsBox = make<QGroupBox>(general, "consoleSettingsBox");
    auto* consoleLayout = new QVBoxLayout(consoleSettingsBox);
    showConsoleCheck = make<QCheckBox>(consoleSettingsBox, "showConsoleCheck");
    showConsoleErrorCheck = make<QCheckBox>(consoleSettingsBox, "showConsoleErrorCheck");
    autoCloseConsoleCheck = make<QCheckBox>(consoleSettingsBox, "autoCloseConsoleCheck");
    for (QCheckBox* box : {showConsoleCheck, showConsoleErrorCheck, autoCloseConsoleCheck})
        consoleLayout->addWidget(box);
    generalLayout->addWidget(consoleSettingsBox);

    globalDataPacksGroupBox = make<QGroupBox>(general, "globalDataPacksGroupBox");
    // With a checkable group box, the title's check box enables or disables everything inside it.
    // This one starts checked, so the path row can be used at once.
    globalDataPacksGroupBox->setCheckable(true);
    globalDataPacksGroupBox->setChecked(true);
    auto* packsLayout = new QVBoxLayout(globalDataPacksGroupBox);
    label_3 = make<QLabel>(globalDataPacksGroupBox, "label_3");
    // Wraps the long explanation to the page width; on a single line it would set a large minimum
    // width for the page.
    label_3->setWordWrap(true);
    packsLayout->addWidget(label_3);
    packsLayout->addSpacing(6);
    label_4 = make<QLabel>(globalDataPacksGroupBox, "label_4");
    packsLayout->addWidget(label_4);
    // Created without a parent; addLayout below makes it a child of packsLayout, which then owns
    // it.
    auto* packsRow = new QHBoxLayout();
    dataPacksPathEdit = make<QLineEdit>(globalDataPacksGroupBox, "dataPacksPathEdit");
    dataPacksPathBrowse = make<QPushButton>(globalDataPacksGroupBox, "dataPacksPathBrowse");
    packsRow->addWidget(dataPacksPathEdit);
    packsRow->addWidget(dataPacksPathBrowse);
    packsLayout->addLayout(packsRow);
    generalLayout->addWidget(globalDataPacksGroupBox);

    gameTimeGroupBox = make<QGroupBox>(general, "gameTimeGroupBox");
    auto* timeLayout = new QVBoxLayout(gameTimeGroupBox);
    showGameTime = make<QCheckBox>(gameTimeGroupBox, "showGameTime");
    recordGameTime = make<QCheckBox>(gameTimeGroupBox, "recordGameTime");
    showGlobalGameTime = make<QCheckBox>(gameTimeGroupBox, "showGlobalGameTime");
    showGameTimeWithoutDays = make<QCheckBox>(gameTimeGroupBox, "showGameTimeWithoutDays");
    for (QCheckBox* box : {showGameTime, recordGameTime, showGlobalGameTime, showGameTimeWithoutDays})
        timeLayout->addWidget(box);
    generalLayout->addWidget(gameTimeGroupBox);

    instanceAccountGroupBox = make<QGroupBox>(general, "instanceAccountGroupBox");
    // Order matters: setChecked does nothing on a group box that is not checkable, and making it
    // checkable also checks it. Unchecking afterwards gives the intended start, with the account
    // selector disabled.
    instanceAccountGroupBox->setCheckable(true);
    instanceAccountGroupBox->setChecked(false);
    auto* accountRow = new QHBoxLayout(instanceAccountGroupBox);
    instanceAccountNameLabel = make<QLabel>(instanceAccountGroupBox, "instanceAccountNameLabel");
    instanceAccountSelector = make<QComboBox>(instanceAccountGroupBox, "instanceAccountSelector");
    accountRow->addWidget(instanceAccountNameLabel);
    accountRow->addWidget(instanceAccountSelector);
    accountRow->addStretch();
    generalLayout->addWidget(instanceAccountGroupBox);

    serverJoinGroupBox = make<QGroupBox>(general, "serverJoinGroupBox");
    serverJoinGroupBox->setCheckable(true);
    serverJoinGroupBox->setChecked(false);
    auto* joinGrid = new QGridLayout(serverJoinGroupBox);
    // The two radio buttons exclude each other only because they share serverJoinGroupBox as
    // parent. Moving one into a container of its own would need a QButtonGroup to keep that.
    serverJoinAddressButton = make<QRadioButton>(serverJoinGroupBox, "serverJoinAddressButton");
    serverJoinAddress = make<QLineEdit>(serverJoinGroupBox, "serverJoinAddress");
    serverJoinAddress->setMaximumWidth(200);
    worldJoinButton = make<QRadioButton>(serverJoinGroupBox, "worldJoinButton");
    worldsCb = make<QComboBox>(serverJoinGroupBox, "worldsCb");
    joinGrid->addWidget(serverJoinAddressButton, 0, 0);
    joinGrid->addWidget(serverJoinAddress, 0, 1);
    // Absorbs the spare width, so the address field and the world list stay next to their radio
    // buttons.
    joinGrid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding), 0, 2);
    joinGrid->addWidget(worldJoinButton, 1, 0);
    joinGrid->addWidget(worldsCb, 1, 1);
    generalLayout->addWidget(serverJoinGroupBox);

    loaderGroup = make<QGroupBox>(general, "loaderGroup");
    loaderGroup->setCheckable(true);
    loaderGroup->setChecked(false);
    auto* loaderLayout = new QVBoxLayout(loaderGroup);
    // Appends in table order, so loaderBoxes[i] belongs to loaderNames[i]. The boxes stay without
    // text until retranslateUi runs.
    for (const char* name : loaderNames) {
        auto* box = make<QCheckBox>(loaderGroup, name);
        loaderLayout->addWidget(box);
        loaderBoxes.append(box);
    }
    generalLayout->addWidget(loaderGroup);
    // Collects the spare height at the bottom, so the group boxes stay at the top when the page is
    // taller than its content.
    generalLayout->addStretch();
    // Tabs are added with empty titles; retranslateUi finds each one again through its page
    // pointer, so the order of the addTab calls alone decides the tab order.
    settingsTabs->addTab(generalPage, QString());

    // Java
    javaPage = make<QWidget>(settingsTabs, "javaPage");
    // Built by hand and not with scrollPage, because the layout gets an object name of its own.
    // The content widget receives neither layout nor children here; javaScrollArea is the member
    // through which it can be reached.
    auto* javaLayout = new QVBoxLayout(javaPage);
    javaLayout->setObjectName("verticalLayout_11");
    javaScrollArea = make<QScrollArea>(javaPage, "javaScrollArea");
    javaScrollArea->setWidgetResizable(true);
    javaScrollArea->setWidget(make<QWidget>(javaScrollArea, "scrollAreaWidgetContents_3"));
    javaLayout->addWidget(javaScrollArea);
    settingsTabs->addTab(javaPage, QString());

    // Tweaks
    tweaksPage = make<QWidget>(settingsTabs, "tweaksPage");
    QWidget* tweaks = scrollPage(tweaksPage, "scrollArea_2", "scrollAreaWidgetContents_2");
    auto* tweaksLayout = new QVBoxLayout(tweaks);
    legacySettingsGroupBox = make<QGroupBox>(tweaks, "legacySettingsGroupBox");
    auto* legacyLayout = new QVBoxLayout(legacySettingsGroupBox);
    onlineFixes = make<QCheckBox>(legacySettingsGroupBox, "onlineFixes");
    legacyLayout->addWidget(onlineFixes);
    tweaksLayout->addWidget(legacySettingsGroupBox);

    nativeWorkaroundsGroupBox = make<QGroupBox>(tweaks, "nativeWorkaroundsGroupBox");
    auto* nativeForm = new QFormLayout(nativeWorkaroundsGroupBox);
    // Sets the alignment explicitly, since the default for form labels depends on the platform
    // style.
    nativeForm->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    useNativeGLFWCheck = make<QCheckBox>(nativeWorkaroundsGroupBox, "useNativeGLFWCheck");
    labelGLFWPath = make<QLabel>(nativeWorkaroundsGroupBox, "labelGLFWPath");
    lineEditGLFWPath = make<QLineEdit>(nativeWorkaroundsGroupBox, "lineEditGLFWPath");
    // Both library path fields start disabled, matching their unchecked boxes. Nothing in this
    // class ties a box to its field, so code that ticks a box must also enable the field.
    lineEditGLFWPath->setEnabled(false);
    labelGLFWPath->setBuddy(lineEditGLFWPath);
    useNativeOpenALCheck = make<QCheckBox>(nativeWorkaroundsGroupBox, "useNativeOpenALCheck");
    labelOpenALPath = make<QLabel>(nativeWorkaroundsGroupBox, "labelOpenALPath");
    lineEditOpenALPath = make<QLineEdit>(nativeWorkaroundsGroupBox, "lineEditOpenALPath");
    lineEditOpenALPath->setEnabled(false);
    labelOpenALPath->setBuddy(lineEditOpenALPath);
    // A row with a single widget spans both columns, so the check box sits above its label and
    // path field.
    nativeForm->addRow(useNativeGLFWCheck);
    nativeForm->addRow(labelGLFWPath, lineEditGLFWPath);
    nativeForm->addItem(new QSpacerItem(0, 6));
    nativeForm->addRow(useNativeOpenALCheck);
    nativeForm->addRow(labelOpenALPath, lineEditOpenALPath);
    tweaksLayout->addWidget(nativeWorkaroundsGroupBox);

    perfomanceGroupBox = make<QGroupBox>(tweaks, "perfomanceGroupBox");
    auto* performanceLayout = new QVBoxLayout(perfomanceGroupBox);
    enableFeralGamemodeCheck = make<QCheckBox>(perfomanceGroupBox, "enableFeralGamemodeCheck");
    enableMangoHud = make<QCheckBox>(perfomanceGroupBox, "enableMangoHud");
    useDiscreteGpuCheck = make<QCheckBox>(perfomanceGroupBox, "useDiscreteGpuCheck");
    useZink = make<QCheckBox>(perfomanceGroupBox, "useZink");
    for (QCheckBox* box : {enableFeralGamemodeCheck, enableMangoHud, useDiscreteGpuCheck, useZink})
        performanceLayout->addWidget(box);
    tweaksLayout->addWidget(perfomanceGroupBox);
    tweaksLayout->addStretch();
    settingsTabs->addTab(tweaksPage, QString());

    customCommandsPage = make<QWidget>(settingsTabs, "customCommandsPage");
    auto* commandsLayout = new QVBoxLayout(customCommandsPage);
    customCommands = make<CustomCommands>(customCommandsPage, "customCommands");
    commandsLayout->addWidget(customCommands);
    settingsTabs->addTab(customCommandsPage, QString());

    environmentVariablesPage = make<QWidget>(settingsTabs, "environmentVariablesPage");
    auto* environmentLayout = new QVBoxLayout(environmentVariablesPage);
    // Removes the page margins so that the editor reaches the tab's edges; the custom commands
    // page above keeps the style's default margins.
    environmentLayout->setContentsMargins(0, 0, 0, 0);
    environmentVariables = make<EnvironmentVariables>(environmentVariablesPage, "environmentVariables");
    environmentLayout->addWidget(environmentVariables);
    settingsTabs->addTab(environmentVariablesPage, QString());

    // Has to follow the creation of all widgets and the addTab calls, since it writes through the
    // members and looks the tabs up by page.
    retranslateUi(form);
    settingsTabs->setCurrentIndex(0);
}

// Sets titles, labels, tooltips and placeholders but no checked states, numbers or entered text,
// so it can be called again after a language change without losing what the user has set. The form
// argument is not used.
void Ui_MinecraftSettingsWidget::retranslateUi(QWidget*)
{
    openGlobalSettingsButton->setText(tr("Open &Global Settings"));
    openGlobalSettingsButton->setDescription(tr("The settings here are overrides for global settings."));
    // Looking the index up by page keeps the titles right if tabs are reordered. For a page that
    // is no longer in the tab widget indexOf gives -1, and setTabText ignores that.
    settingsTabs->setTabText(settingsTabs->indexOf(generalPage), tr("General"));
    settingsTabs->setTabText(settingsTabs->indexOf(javaPage), tr("Java"));
    settingsTabs->setTabText(settingsTabs->indexOf(tweaksPage), tr("Tweaks"));
    settingsTabs->setTabText(settingsTabs->indexOf(customCommandsPage), tr("Custom Commands"));
    settingsTabs->setTabText(settingsTabs->indexOf(environmentVariablesPage), tr("Environment Variables"));

    windowSizeGroupBox->setTitle(tr("Game &Window"));
    maximizedCheckBox->setText(tr("Start Minecraft maximized"));
    // Only the words go through tr; the markup stays outside, so translators cannot break it. The
    // message is two keys, a bold "Warning" and the rest, which starts with its own colon. The
    // label recognises the leading tags and shows rich text.
    maximizedWarning->setText("<html><head/><body><p><span style=\" font-weight:600; color:#f5c211;\">" +
                              tr("Warning") + "</span><span style=\" color:#f5c211;\">" +
                              tr(": The maximized option may not be fully supported on all Minecraft versions.") +
                              "</span></p></body></html>");
    maximizedWarning->setToolTip(
        tr("The base game only supports resolution. In order to simulate the maximized behavior the current "
           "implementation approximates the maximum display size."));
    // The "&" marks the shortcut letter and works because setupUi gave this label a buddy. In a
    // label without one, the character would be shown as it is.
    labelWindowWidth->setText(tr("&Window Size:"));
    label_2->setText(tr("pixels"));
    closeAfterLaunchCheck->setText(tr("When the game window opens, hide the launcher"));
    quitAfterGameStopCheck->setText(tr("When the game window closes, quit the launcher"));

    consoleSettingsBox->setTitle(tr("&Console Window"));
    showConsoleCheck->setText(tr("When the game is launched, show the console window"));
    showConsoleErrorCheck->setText(tr("When the game crashes, show the console window"));
    autoCloseConsoleCheck->setText(tr("When the game quits, hide the console window"));

    globalDataPacksGroupBox->setTitle(tr("&Global Data Packs"));
    label_3->setText(
        tr("Allows installing data packs across all worlds if an applicable mod is installed.\nIt is "
           "most likely you will need to change the path - please refer to the mod's website."));
    label_4->setText(tr("Folder Path"));
    dataPacksPathEdit->setPlaceholderText(tr("datapacks"));
    dataPacksPathBrowse->setText(tr("Browse"));

    gameTimeGroupBox->setTitle(tr("Game &Time"));
    showGameTime->setText(tr("Show time spent &playing instances"));
    recordGameTime->setText(tr("&Record time spent playing instances"));
    showGlobalGameTime->setText(tr("Show the &total time played across instances"));
    showGameTimeWithoutDays->setText(tr("Always show durations in &hours"));

    instanceAccountGroupBox->setTitle(tr("Override &Default Account"));
    instanceAccountNameLabel->setText(tr("Account:"));
    serverJoinGroupBox->setTitle(tr("Enable Auto-&join"));
    serverJoinAddressButton->setText(tr("Server address:"));
    worldJoinButton->setText(tr("Singleplayer world:"));
    loaderGroup->setTitle(tr("Override Mod Download &Loaders"));
    // Pairs boxes and texts by position: box 7, named legacyFabric, gets "Legacy Fabric". The
    // bound is the list's size, so the list must not grow beyond loaderTexts.
    for (int i = 0; i < loaderBoxes.size(); ++i)
        loaderBoxes[i]->setText(tr(loaderTexts[i]));

    legacySettingsGroupBox->setTitle(tr("&Legacy Tweaks"));
    onlineFixes->setText(tr("Enable online fixes (experimental)"));
    // Here the tags are part of the translation key, unlike in maximizedWarning, so a translation
    // has to repeat them to keep the two paragraphs.
    onlineFixes->setToolTip(
        tr("<html><head/><body><p>Emulates usages of old online services which are no longer "
           "operating.</p><p>Current fixes include: skin and online mode support.</p></body></html>"));
    nativeWorkaroundsGroupBox->setTitle(tr("&Native Libraries"));
    useNativeGLFWCheck->setText(tr("Use system installation of GLFW"));
    labelGLFWPath->setText(tr("&GLFW library path:"));
    useNativeOpenALCheck->setText(tr("Use system installation of OpenAL"));
    labelOpenALPath->setText(tr("&OpenAL library path:"));
    perfomanceGroupBox->setTitle(tr("&Performance"));
    enableFeralGamemodeCheck->setText(tr("Enable Feral GameMode"));
    enableFeralGamemodeCheck->setToolTip(
        tr("<html><head/><body><p>Enable Feral Interactive's GameMode, to "
           "potentially improve gaming performance.</p></body></html>"));
    enableMangoHud->setText(tr("Enable MangoHud"));
    enableMangoHud->setToolTip(
        tr("<html><head/><body><p>Enable MangoHud's advanced performance overlay.</p></body></html>"));
    useDiscreteGpuCheck->setText(tr("Use discrete GPU"));
    useDiscreteGpuCheck->setToolTip(
        tr("<html><head/><body><p>Use the discrete GPU instead of the primary GPU.</p></body></html>"));
    useZink->setText(tr("Use Zink"));
    useZink->setToolTip(
        tr("Use Zink, a Mesa OpenGL driver that implements OpenGL on top of Vulkan. Performance may "
           "vary depending on the situation. Note: If no suitable Vulkan driver is found, software "
           "rendering will be used."));
}
