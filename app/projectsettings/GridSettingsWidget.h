#pragma once

#include "projectsettings/GridData.h"

#include <QMap>
#include <QString>
#include <QVector>
#include <QWidget>

#include <memory>

class QListWidgetItem;

namespace Ui {
class GridSettingsWidget;
}

// The grid page of the project settings: the project's survey grids beside a form for
// the selected one. Grids are added here, never deleted; exactly one is the default
// while any exist. The page writes nothing: its owner saves getGrids(), and reads
// gridsChanged to learn whether a change may move the project's CSAMT sites.
class GridSettingsWidget : public QWidget {
    Q_OBJECT
public:
    explicit GridSettingsWidget(QWidget* parent = nullptr);
    ~GridSettingsWidget() override;

    void loadGrids(const QString& projectPath);
    QVector<GridData> getGrids() const;
    void addGrid(GridData& grid);
    void updateListItemData(GridData grid, QListWidgetItem* item);
    void updateStateOfWidgets();
    void blockWidgetSignals(bool block);

    // Azimuth plus declination brought into -180..180 degrees.
    static double trueAzimuth(double azimuth, double declination);
    static QString trueAzimuthText(double azimuth, double declination);

    // Set once a change may move CSAMT sites; never cleared.
    bool gridsChanged = false;

public slots:
    void addNewGrid();
    void updateCurrentGridItem();
    void setDefaultGrid(QListWidgetItem* item = nullptr);

private:
    void setDefaultClicked();
    void selectionChanged();
    static GridData recordOf(const QListWidgetItem* item);

    std::unique_ptr<Ui::GridSettingsWidget> ui;
    QListWidgetItem* defaultItem = nullptr;
    QListWidgetItem* shownItem = nullptr;
    QMap<QString, GridData> loadedGrids;
};
