#pragma once

#include "common/MPMaskRange.h"
#include "plots/OutputMode.h"
#include "vtlib/engine/RobustAlgorithm.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>

class CPProxyModel;
class CrosspowerController;
class WorkbenchViewContainer;

namespace Ui {
class WorkBenchManager;
}

// The "Workbench manager" dock of the cross-power editor: picks, creates, renames and deletes
// workbenches, shows the current one's rotation and output parameter, and lists its robust,
// magnitude/phase and time masks. Masks that need every frequency are asked of the editor.
class WorkBenchManager : public QWidget {
    Q_OBJECT
public:
    // Rows of the workbench list read here (values of the mask model's roles).
    enum WorkbenchRole {
        RotationAngle = 258, // degrees
        OutputParameter = 259,
        RotationType = 261,
        WorkbenchId = 268,
        WorkbenchName = 269
    };

    WorkBenchManager(CPProxyModel* workbenches, CPProxyModel* robust, CPProxyModel* magPhase, CPProxyModel* time,
                     QString settingsGroup, bool tipperOffered, QWidget* parent = nullptr);
    ~WorkBenchManager() override;

    void setController(CrosspowerController* controller);
    int getSelectedIndex() const;
    QStringList getWorkBenchNames() const;
    void updateWorkbenchProperties();

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void switchedToEditableWorkbench(bool editable);
    void addRobust(QString robustFilterName, RobustAlgorithm robustType, double threshold, double maxRejectRatio);
    void mpThresholdsSet(QString maskName, MPMaskRange rangeXY, MPMaskRange rangeYX, OutputMode outMode);
    void disableInput();
    void workbenchDeleted(uint32_t workbenchID);

public slots:
    void addWorkbench();
    void delWorkbench();
    void editWbName();
    void changeWorkbench(int index);
    void addRobustMask();
    void addMagnitudePhaseMask();
    void addTimeMask();

private:
    void setEditingEnabled(bool enabled);
    WorkbenchViewContainer* addMaskList(const QString& title, CPProxyModel* list, void (WorkBenchManager::*add)());
    void keepSectionTitlesWhole();

    std::unique_ptr<Ui::WorkBenchManager> ui;
    CPProxyModel* m_workbenches = nullptr;
    CPProxyModel* m_robust = nullptr;
    CPProxyModel* m_magPhase = nullptr;
    CPProxyModel* m_time = nullptr;
    CrosspowerController* m_controller = nullptr;
    QString m_settingsGroup;
    bool m_tipperOffered = false;
    bool m_comboWasBlocked = false;
    QList<WorkbenchViewContainer*> m_containers;
};
