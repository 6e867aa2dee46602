#pragma once

#include "calibration/CalibrationMetaTypes.h"
#include "plots/LayoutMode.h"
#include "plots/VTPlotDataType.h"

#include <QList>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>

class CalBaseItem;
class CalTreeProxyModel;
class CalibrationManPlot;
class CalibrationModel;
class QAction;
class QItemSelectionModel;
class QMenu;
class QPushButton;
class QSplitter;
class QTableWidget;
class QTreeView;

// What the receiver and sensor calibration pages share: a filtered tree of the library, the
// curves and metadata of the selected file, its rating stars, and in the project's library the
// buttons and menu that add, delete, export and prefer a file. Deleting and preferring are
// asked of the model's confirmCalChange, whose listener performs them.
class CalibrationTab : public QWidget {
    Q_OBJECT
public:
    ~CalibrationTab() override;

    // The calibration file now shown, or none.
    CalBaseItem* currentFile() const;
    // Enables or disables the rating stars of the file shown.
    void setEnableEditing(bool enable);
    void loadSettings();
    void saveSettings();

signals:
    void exportFile(QString fileName);

public slots:
    void selectTopLevelCalFile();
    void customContextMenu(const QPoint& point);
    void currentItemChanged(const QModelIndex& index);
    void setUserRating(uint8_t rating);
    void slotAddBtnClick();
    void slotSetDefaultBtnClick();
    void onDefaultCalChanged();
    void slotDeleteBtnClick();
    void onCalDeleted();
    void slotExportCalBtnClick();
    void refreshTable();

protected:
    // The form's widgets, found by their object names after the form is built.
    struct Form {
        QPushButton* addButton;
        QPushButton* setDefault;
        QPushButton* exportCalButton;
        QPushButton* deleteButton;
        QTreeView* treeView;
        QTableWidget* tableWidget;
        QSplitter* splitter;
        QSplitter* splitter2;
        CalibrationManPlot* plot;
    };
    // How the twins differ.
    struct Kind {
        QString settingsGroup;
        QString dialogKey;
        QString fileFilter;
        int serialColumn;
        bool hasChannelRows;
        QList<int> tableColumns;
        QStringList tableLabels;
        VTPlotDataType amplitudeType;
        double phaseUpper;
    };

    CalibrationTab(UniversalCalibrationType type, int serial, CalibrationModel* model, LayoutMode mode,
                   bool defaultOnly, QWidget* parent);
    // Called by the page's constructor once its form is built.
    void setup(const Form& form, const Kind& kind, CalTreeProxyModel* proxy);
    // Reads and draws the current file; `selected` is the tree row chosen (the file, its
    // serial number or one of its channels).
    virtual void drawCurrentFile(CalBaseItem* selected) = 0;
    void populateTable();
    QString currentFilePath() const;

    Form m_form{};
    Kind m_kind;
    UniversalCalibrationType m_typeFilter;
    int m_serialFilter;
    CalibrationModel* m_model;
    CalTreeProxyModel* m_proxy = nullptr;
    QItemSelectionModel* m_selection = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_setPreferredAction = nullptr;
    LayoutMode m_layoutMode;
    bool m_defaultOnly;

private:
    // The file row of the library that a tree row stands for; invalid when none.
    QModelIndex fileRowOf(const QModelIndex& sourceRow) const;
    // The tree's current row, when it is a calibration file; invalid otherwise.
    QModelIndex currentFileRow() const;
    void clearShown();

    // A model index, so that a file removed from the library is never read afterwards.
    QPersistentModelIndex m_currentFile;
};
