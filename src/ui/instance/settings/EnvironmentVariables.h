#pragma once

#include <QMap>
#include <QVariant>
#include <QWidget>
#include <memory>

namespace Ui {
class EnvironmentVariables;
}

// Edits a table of extra environment variables for the game. Touches no settings: the host fills it and
// reads it back when it saves.
class EnvironmentVariables final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EnvironmentVariables)
public:
    explicit EnvironmentVariables(QWidget* parent = nullptr);
    ~EnvironmentVariables() override;

    // In instance mode the override box shows and holds `override`; in global mode it stays hidden.
    void initialize(bool instanceMode, bool override, const QMap<QString, QVariant>& variables);
    void retranslate();

    bool override() const;
    // Name to value, rows read from the top as shown: a lower row wins over an upper one of the same name.
    QMap<QString, QVariant> value() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addVariable();
    void removeSelected();

    std::unique_ptr<Ui::EnvironmentVariables> ui;
};
