#pragma once

#include "receiverconfig/LayoutGeometries.h"

#include "vtlib/base/ReceiverTypes.h"
#include "vtlib/base/TransmitterTypes.h"

#include <QDialog>

class ConfigTreeModel;

namespace Ui {
class DialogConfigPreSettings;
}

// "Prepare": the entry of the configuration editor. The user picks a receiver and one of eight
// kinds of configuration; each starts from a fresh model preset for both and opens the editor,
// a technique prompt, a dedicated dialog, or writes "config.json" at once. Stays open until
// closed, so several configurations may be prepared in a row.
class DialogConfigPreSettings : public QDialog {
    Q_OBJECT
public:
    explicit DialogConfigPreSettings(QWidget* parent = nullptr);
    ~DialogConfigPreSettings() override;

    // A new model preset for the current receiver, the technique and the layout; the caller
    // owns it. Its settings saving is off, so discarding it keeps the last-used defaults.
    ConfigTreeModel* buildNewModel(SurveyTechniques technique, LayoutGeometries geometry);
    ReceiverTypes currentReceiverType() const;
    void loadSettings();

public slots:
    void rxTypeChanged();
    void prepareRecMT();
    void prepareRecCSAMT();
    void prepareRecTDEM();
    void prepareSensorCal();
    void prepareRxCal();
    void prepareWhiteNoise();
    void prepareParallelNoise();
    void prepareSelfTest();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void openEditor(ConfigTreeModel* model);
    static void writeDirectly(ConfigTreeModel* model);
    template <class Prompt> void runPrompt(SurveyTechniques technique);

    Ui::DialogConfigPreSettings* ui;
};
