/*
 * Gives the owner of a settings form direct access to its widgets. setupUi fills the pointers and
 * builds the widgets under the given form, which owns them through Qt's parent links; this class
 * deletes nothing. The pointers are therefore valid only from setupUi until the form is destroyed.
 */
#pragma once

#include <QList>

class CustomCommands;
class EnvironmentVariables;
class QCheckBox;
class QComboBox;
class QCommandLinkButton;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QWidget;

// The game settings form, built in code with the object names, texts and order the widget and its tests use.
class Ui_MinecraftSettingsWidget
{
public:
    // Call this before touching any member. The pointers have no initial value, so until then they
    // are not even null.
    void setupUi(QWidget* form);
    // Needs a finished setupUi, which already calls it once; call it again to apply a new
    // language.
    void retranslateUi(QWidget* form);

    QCommandLinkButton* openGlobalSettingsButton;
    QTabWidget* settingsTabs;
    QWidget* generalPage;
    QWidget* javaPage;
    QWidget* tweaksPage;
    QWidget* customCommandsPage;
    QWidget* environmentVariablesPage;
    QScrollArea* javaScrollArea;

    QGroupBox* windowSizeGroupBox;
    QCheckBox* maximizedCheckBox;
    QLabel* maximizedWarning;
    QLabel* labelWindowWidth;
    QSpinBox* windowWidthSpinBox;
    QSpinBox* windowHeightSpinBox;
    // The unit shown after the height box.
    QLabel* label_2;
    QCheckBox* closeAfterLaunchCheck;
    QCheckBox* quitAfterGameStopCheck;

    QGroupBox* consoleSettingsBox;
    QCheckBox* showConsoleCheck;
    QCheckBox* showConsoleErrorCheck;
    QCheckBox* autoCloseConsoleCheck;

    QGroupBox* globalDataPacksGroupBox;
    // The explanation at the top of the data packs group; label_4 is the caption above the path
    // field.
    QLabel* label_3;
    QLabel* label_4;
    QLineEdit* dataPacksPathEdit;
    QPushButton* dataPacksPathBrowse;

    QGroupBox* gameTimeGroupBox;
    QCheckBox* showGameTime;
    QCheckBox* recordGameTime;
    QCheckBox* showGlobalGameTime;
    QCheckBox* showGameTimeWithoutDays;

    QGroupBox* instanceAccountGroupBox;
    QLabel* instanceAccountNameLabel;
    QComboBox* instanceAccountSelector;

    QGroupBox* serverJoinGroupBox;
    QRadioButton* serverJoinAddressButton;
    QLineEdit* serverJoinAddress;
    QRadioButton* worldJoinButton;
    QComboBox* worldsCb;

    QGroupBox* loaderGroup;
    // neoForge, forge, fabric, quilt, liteLoader, babric, btaBabric, legacyFabric, ornithe, rift
    QList<QCheckBox*> loaderBoxes;

    QGroupBox* legacySettingsGroupBox;
    QCheckBox* onlineFixes;
    QGroupBox* nativeWorkaroundsGroupBox;
    QCheckBox* useNativeGLFWCheck;
    QLabel* labelGLFWPath;
    QLineEdit* lineEditGLFWPath;
    QCheckBox* useNativeOpenALCheck;
    QLabel* labelOpenALPath;
    QLineEdit* lineEditOpenALPath;
    QGroupBox* perfomanceGroupBox;
    QCheckBox* enableFeralGamemodeCheck;
    QCheckBox* enableMangoHud;
    QCheckBox* useDiscreteGpuCheck;
    QCheckBox* useZink;

    CustomCommands* customCommands;
    EnvironmentVariables* environmentVariables;
};
