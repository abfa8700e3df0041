#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class CustomCommands;
}

// Edits the pre-launch, wrapper and post-exit commands. Touches no settings: the host fills it and reads
// it back when it saves.
class CustomCommands final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomCommands)
public:
    explicit CustomCommands(QWidget* parent = nullptr);
    ~CustomCommands() override;

    // In instance mode the override box shows and holds `checked`; in global mode it stays hidden and checked.
    void initialize(bool instanceMode,
                    bool checked,
                    const QString& prelaunch,
                    const QString& wrapper,
                    const QString& postexit);
    void retranslate();

    bool checked() const;
    QString prelaunchCommand() const;
    QString wrapperCommand() const;
    QString postexitCommand() const;

private:
    std::unique_ptr<Ui::CustomCommands> ui;
};
