#pragma once

#include <QWidget>

#include <memory>

class CPProxyModel;
class QTableView;

namespace Ui {
class WorkbenchViewContainer;
}

// The table of one mask list in the workbench manager, kept in step with the list's current row;
// clicks on operation cells go to the list.
class WorkbenchViewContainer : public QWidget {
    Q_OBJECT
public:
    WorkbenchViewContainer(CPProxyModel* model, QWidget* parent = nullptr);
    ~WorkbenchViewContainer() override;

    QTableView* tableView() const;

signals:
    void newButtonPressed();
    void disableInput();

private:
    void selectRow(const QModelIndex& index);

    std::unique_ptr<Ui::WorkbenchViewContainer> ui;
    CPProxyModel* m_model = nullptr;
};
