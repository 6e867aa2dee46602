#pragma once

#include "common/RecordingType.h"
#include "receditors/MetadataWidgetInterface.h"

#include <QMap>
#include <QPersistentModelIndex>
#include <QSharedPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>

class QDataWidgetMapper;
class QFrame;
class QLabel;
class QTableWidget;
class RecordingProxyModel;
class SensorProxyModel;
class VtEventFilter;

// Base of the channel panels of the layout form: one row per channel of the kinds a panel
// serves, showing and editing some channel columns. Edits stay in the panel until
// submitChanges() writes them to the recording model; revertChanges() reloads them.
class ChanMetaWidget : public MetadataWidgetInterface {
    Q_OBJECT
public:
    // The editors of one channel, bound to the channel's row by a mapper of their own.
    // The row owns its widgets; its mapper belongs to the panel.
    class RowWidget {
    public:
        explicit RowWidget(QDataWidgetMapper* mapper = nullptr) : mapper(mapper) {}
        virtual ~RowWidget();
        RowWidget(const RowWidget&) = delete;
        RowWidget& operator=(const RowWidget&) = delete;

        // Section -1 keeps the widget unbound (lines, buttons); an empty property binds
        // through the widget's user property.
        void addWidget(QWidget* widget, int key, int section = -1, const QByteArray& property = QByteArray());
        // By exact class name only: a subclass with its own class name is not recognised.
        QVariant value(int key) const;
        void setValue(int key, const QVariant& value);
        void setEnabled(bool enabled);
        bool isEnabled() const { return enabled; }
        void removeMappings();
        QWidget* widget(int key) const { return widgets.value(key); }
        QDataWidgetMapper* rowMapper() const { return mapper; }

        QMap<int, QWidget*> widgets;
        QDataWidgetMapper* mapper = nullptr;
        bool enabled = true;
    };

    // Caption without parent: selectable rich text, centred, bold or normal weight.
    static QLabel* createCustomLabel(const QString& text, bool bold);
    // Vertical separator without parent.
    static QFrame* createLine();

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

    explicit ChanMetaWidget(QWidget* parent = nullptr);

    virtual void loadRecordingData(const QModelIndex& recording);
    virtual void setDataWidgetMapper(RecordingProxyModel* model, QDataWidgetMapper* mapper);
    // The value shown in the row of `tag`; with role Qt::UserRole (256) a sensor column gives
    // the sensor type id. Invalid when the panel has no such row.
    virtual QVariant getData(const QString& tag, int column, QVariant role = QVariant()) const;
    virtual void setEventFilter(VtEventFilter* filter);
    virtual void submitChanges();
    virtual void revertChanges();
    virtual void clearData();

    void setSensorModel(SensorProxyModel* model) { sensorModel = model; }

    // A user's edit of one shown value, as if typed into the row.
    bool editValue(const QString& tag, int column, const QVariant& value);
    QStringList tags() const { return rowTags; }

signals:
    void dataChanged();

protected:
    virtual QList<Field> fields() const = 0;
    virtual bool servesRecording(RecordingType type) const = 0;
    // Channel type of the rows (ChannelType); -1 all.
    virtual int channelType() const = 0;
    // Called after a user's edit of a shown value.
    virtual void valueEdited(const QString& tag, const Field& field) {
        Q_UNUSED(tag);
        Q_UNUSED(field);
    }
    // Extra row widgets (buttons) for a row; called after the row is built.
    virtual void decorateRow(int row, const QString& tag) {
        Q_UNUSED(row);
        Q_UNUSED(tag);
    }
    // The field of a panel column; false when the panel has none.
    bool fieldFor(int column, Field* out) const;
    QModelIndex channelIndex(const QString& tag, int column) const;
    void rebuildTable();

    RecordingProxyModel* recordingModel = nullptr;
    QDataWidgetMapper* mapper = nullptr;
    SensorProxyModel* sensorModel = nullptr;
    VtEventFilter* eventFilter = nullptr;
    QPersistentModelIndex recording;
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
