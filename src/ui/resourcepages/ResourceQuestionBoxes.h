#pragma once

#include <QPointer>
#include <QWidget>

#include "resources/ResourceQuestions.h"

// A folder model's questions as modal warning boxes over the page that shows the model.
class ResourceQuestionBoxes final : public ResourceQuestions
{
public:
    explicit ResourceQuestionBoxes(QWidget* parent) : m_parent(parent) {}

    bool confirm(const QString& title, const QString& text) override;

private:
    QPointer<QWidget> m_parent;
};
