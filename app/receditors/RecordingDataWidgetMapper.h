#pragma once

#include <QDataWidgetMapper>
#include <QList>
#include <QPersistentModelIndex>

class ChanMetaWidget;

// The layout form's mapper: besides the mapped widgets it reloads the registered channel
// panels whenever the row changes. Row -1 (nothing shown) is a row like any other.
class RecordingDataWidgetMapper : public QDataWidgetMapper {
    Q_OBJECT
public:
    explicit RecordingDataWidgetMapper(QObject* parent = nullptr);

    QList<ChanMetaWidget*> panels;

    // The shown row; -1 when none. Follows the recording when the model re-sorts.
    int row() const { return m_current.isValid() ? m_current.row() : -1; }

public slots:
    void setCurrentIndex(int row) override;
    void toNextIndex();
    void toPreviousIndex();
    // Reloads every panel for the current row without their signals, then the mapped widgets.
    void refreshChanWidgets();

signals:
    void beginIndexChange();

private:
    QModelIndex recordingIndex() const;

    QPersistentModelIndex m_current;
};
