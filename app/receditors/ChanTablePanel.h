#pragma once

#include "common/RecordingType.h"
#include "receditors/ChanMetaWidget.h"

#include <QMap>
#include <QStringList>

class QTableWidget;

// Stand-in base of the transmitter and TDEM panels until they get their own rows: a plain
// table of some channel columns, one row per channel, edits kept until submitChanges().
class ChanTablePanel : public ChanMetaWidget {
    Q_OBJECT
public:
    // One shown value of a row: `column` is the panel's own column (getData), `modelColumn`
    // the channel column it shows.
    struct Field {
        enum Kind { Text, Number, Integer, Check, Sensor };
        int column;
        int modelColumn;
        QString header;
        Kind kind;
        bool editable;
        bool operator==(const Field& o) const { return column == o.column && modelColumn == o.modelColumn; }
    };

    explicit ChanTablePanel(QWidget* parent = nullptr);

    void loadRecordingData(const QModelIndex& recording) override;
    QVariant getData(const QString& tag, int column, QVariant role = QVariant()) const override;
    void applyEventFilter() override;
    void resize(int count) override;
    using QWidget::resize;
    void submitChanges() override;
    void revertChanges() override;
    void clearData() override;
    bool editValue(const QString& tag, int column, const QVariant& value) override;
    QStringList tableTags() const { return rowTags; }

protected:
    virtual QList<Field> fields() const = 0;
    virtual bool servesRecording(RecordingType type) const = 0;
    // Channel type of the rows (ChannelType); -1 all.
    virtual int channelType() const = 0;
    virtual void valueEdited(const QString& tag, const Field& field) {
        Q_UNUSED(tag);
        Q_UNUSED(field);
    }
    virtual void decorateRow(int row, const QString& tag) {
        Q_UNUSED(row);
        Q_UNUSED(tag);
    }
    bool fieldFor(int column, Field* out) const;
    QModelIndex channelCell(const QString& tag, int column) const;
    void rebuildTable();

    QStringList rowTags;
    QMap<QString, int> channelRows;
    QMap<QString, QMap<int, QVariant>> shown;
    QMap<QString, QMap<int, QVariant>> loaded;
    QTableWidget* table = nullptr;

private:
    void setCell(int row, const Field& f, const QVariant& value);
    QString sensorName(int id) const;
    bool building = false;
};
