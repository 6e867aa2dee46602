#pragma once

#include <QList>
#include <QPersistentModelIndex>
#include <QSet>
#include <QString>
#include <QWidget>

class MultiRecSelection;
class QSortFilterProxyModel;

namespace Ui {
class MultiRecSelectionWidget;
}

// The recording library's panel for a multi-selection: the selected recordings in a small table
// and the Export, Multi-Rec Edit and Delete actions with the selection's size. The project window
// carries the actions out.
class MultiRecSelectionWidget : public QWidget {
    Q_OBJECT

public:
    explicit MultiRecSelectionWidget(QWidget* parent = nullptr);
    ~MultiRecSelectionWidget() override;

    void setSrcModel(QSortFilterProxyModel* srcModel);
    void setSelection(QList<QPersistentModelIndex> selection);
    void updateActionQuantities(int count);

    MultiRecSelection* selectionModel() const { return m_selection; }

signals:
    void exportSelection();
    void editSelection();
    void deleteSelection();

private:
    Ui::MultiRecSelectionWidget* ui;
    MultiRecSelection* m_selection = nullptr;
    // A selection given before the source model; applied when the model arrives.
    QSet<QString> m_waiting;
};
