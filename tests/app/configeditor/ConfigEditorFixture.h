#pragma once

// Shared set-up of the configuration editor tests: a scripted answerer of the editor's message
// boxes, a window that is deleted with the test, and configuration models prepared as the
// new-configuration dialog prepares them.
#include "configeditor/ConfigCreatorWindow.h"

#include "common/VtFileDialog.h"
#include "core/MessageBoxPresenter.h"
#include "core/VtExceptionHandler.h"
#include "receiverconfig/ConfigMetaItem.h"
#include "receiverconfig/ConfigTreeModel.h"
#include "receiverconfig/ReceiverPanelItem.h"
#include "receiverconfig/ScheduleTypeItem.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <deque>

// Answers each box with the next scripted answer: a button text, or a standard button. Without
// a script the box's escape answer (or its first button) is pressed.
class ScriptedBoxes : public MessageBoxPresenter {
public:
    ScriptedBoxes() : previous(VtExceptionHandler::presenter()) { VtExceptionHandler::setPresenter(this); }
    ~ScriptedBoxes() override { VtExceptionHandler::setPresenter(previous); }

    ScriptedBoxes& then(const QVariant& answer) {
        answers.push_back(answer);
        return *this;
    }

    int execBox(QMessageBox& box) override {
        titles.append(box.windowTitle());
        texts.append(box.text());
        icons.append(box.icon());
        buttonTexts.append(QStringList());
        for (QAbstractButton* button : box.buttons())
            buttonTexts.last().append(button->text());
        QAbstractButton* chosen = nullptr;
        if (!answers.empty()) {
            const QVariant answer = answers.front();
            answers.pop_front();
            if (answer.type() == QVariant::String) {
                for (QAbstractButton* button : box.buttons())
                    if (button->text() == answer.toString())
                        chosen = button;
            } else {
                chosen = box.button(static_cast<QMessageBox::StandardButton>(answer.toInt()));
            }
            EXPECT_NE(chosen, nullptr) << "no button " << answer.toString().toStdString() << " in "
                                       << box.windowTitle().toStdString();
        }
        if (!chosen)
            chosen = box.escapeButton() ? box.escapeButton() : box.buttons().value(0);
        if (!chosen)
            return -1;
        chosen->click();
        return box.standardButton(chosen);
    }

    bool scriptUsed() const { return answers.empty(); }

    QStringList titles, texts;
    QList<QMessageBox::Icon> icons;
    QList<QStringList> buttonTexts;

private:
    std::deque<QVariant> answers;
    MessageBoxPresenter* previous;
};

class ConfigEditorTest : public ::testing::Test {
public:
    void SetUp() override {
        QSettings settings;
        for (const char* group : {"ConfigCreatorWindow", "DecimationScheme", "ConfigModel", "network"})
            settings.remove(QLatin1String(group));
    }
    void TearDown() override {
        VtFileDialog::setAnswerer({});
        if (window) {
            window->setAttribute(Qt::WA_DeleteOnClose, false);
            delete window.data();
        }
        QSettings().remove(QStringLiteral("ConfigModel"));
    }

    // A configuration as the new-configuration dialog prepares it.
    static void prepare(ConfigTreeModel& model, int technique, int receiverType, int layout = 0) {
        model.saveOnDestroy = false;
        model.setData(model.getMetaIndex(ConfigMetaItem::SurveyTechnique), technique);
        model.setData(model.getReceiverIndex(ReceiverPanelItem::ReceiverType), receiverType);
        model.setData(model.getMetaIndex(ConfigMetaItem::LayoutGeometry), layout);
    }

    ConfigCreatorWindow* open(ConfigTreeModel* source = nullptr) {
        window = new ConfigCreatorWindow();
        if (source)
            window->copyConfigModel(source);
        return window;
    }

    bool windowGone() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    }

    template <class T> T* child(const char* name) {
        T* widget = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    QPointer<ConfigCreatorWindow> window;
};
