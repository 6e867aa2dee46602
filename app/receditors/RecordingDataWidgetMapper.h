#pragma once

#include <QDataWidgetMapper>
#include <QList>
#include <QPersistentModelIndex>

class MetadataWidgetInterface;

// The layout form's recording mapper: besides its mapped widgets it makes every registered
// panel load the recording of the new row, in registration order, before the widgets fill.
class RecordingDataWidgetMapper : public QDataWidgetMapper {
    Q_OBJECT
public:
    explicit RecordingDataWidgetMapper(QObject* parent = nullptr);

    // Appended to only, by the owner; not owned.
    QList<MetadataWidgetInterface*> panels;

    // The row last set; follows its recording when the model re-sorts. May lie outside the
    // model after toNextIndex() on the last row.
    int row() const { return current.isValid() ? current.row() : currentRow; }

public slots:
    void setCurrentIndex(int row) override;
    void toNextIndex();
    void toPreviousIndex();
    // Reloads every panel for the current row with its signals blocked (pending edits are
    // dropped and no change is announced), then fills the mapped widgets again.
    void refreshChanWidgets();

signals:
    void beginIndexChange();

private:
    QModelIndex indexAt(int row) const;

    int currentRow = -1;
    QPersistentModelIndex current;
};
