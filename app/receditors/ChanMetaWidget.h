#pragma once

#include "receditors/MetadataWidgetInterface.h"

#include <QMap>
#include <QPersistentModelIndex>
#include <QSharedPointer>
#include <QStringList>
#include <QVariant>

class ChannelMap;
class QDataWidgetMapper;
class QFrame;
class QGridLayout;
class QLabel;
class QToolButton;
class RecordingProxyModel;
class SensorProxyModel;
class VtEventFilter;

// Base of the channel panels of the layout form: one row of editors per channel, each row
// bound to its channel by a manual-submit mapper of its own, so an edit stays in the editor
// until the host saves (submitChanges) or reverts (revertChanges). A save writes only what
// the user changed: a double spin box may show fewer decimals than are stored, and one still
// showing the stored value as it shows it keeps the stored value.
class ChanMetaWidget : public MetadataWidgetInterface {
    Q_OBJECT
public:
    // The editors of one channel. The row owns its widgets; its mapper belongs to the panel.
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
    // The hidden "what is this" button a panel shows beside a caption when it has advice.
    static QToolButton* createInfoButton(QWidget* parent);

    explicit ChanMetaWidget(QWidget* parent = nullptr);
    ~ChanMetaWidget() override;

    void loadRecordingData(const QModelIndex& recording) override;
    virtual void setDataWidgetMapper(RecordingProxyModel* model, QDataWidgetMapper* mapper);
    // What the editor under `key` in the row of `tag` shows, saved or not; invalid without
    // such a row.
    virtual QVariant getData(const QString& tag, int key, QVariant role = QVariant()) const;
    virtual void applyEventFilter() = 0;
    // Shows the panel only when it has rows.
    virtual void show();
    // Visible for count above 0; drops rows until at most count remain.
    virtual void resize(int count) = 0;
    using QWidget::resize;

    void setEventFilter(VtEventFilter* filter);
    void setSensorModel(SensorProxyModel* model) { sensorModel = model; }

    virtual void submitChanges();
    virtual void revertChanges();
    void removeMappings();
    // Empties the panel: no bindings, no rows, hidden.
    virtual void clearData();

    // A user's edit of the editor under `key` (or, when the row has no such key, of the
    // editor bound to channel column `key`): the editor changes and announces it as if typed.
    // A sensor box takes a sensor type id. False when there is no such row or editor.
    virtual bool editValue(const QString& tag, int key, const QVariant& value);

    QStringList tags() const { return rows.keys(); }
    QSharedPointer<RowWidget> row(const QString& tag) const { return rows.value(tag); }
    QToolButton* infoButton() const { return infoBtn; }

signals:
    void dataChanged();

protected:
    // A new enabled row with its own mapper (manual submit, channel delegate).
    QSharedPointer<RowWidget> newRow();
    // Enables the row by the channel's "on" flag and points its mapper at the channel.
    void bindRow(const QSharedPointer<RowWidget>& row, const QString& tag);
    // The channel row (column 0) of `tag` under the shown recording; invalid when absent.
    QModelIndex channelIndex(const QString& tag) const;
    // Tags of the channel map starting with `kind`, in ascending string order.
    QStringList channelTags(QChar kind) const;
    ChannelMap channelMap() const;
    // Removes rows whose tag sorts after <prefix><count> while more than count remain; when
    // none of them qualifies the rows beyond count (in tag order) go, so the loop always ends.
    void dropRows(QChar prefix, int count);
    void placeRow(QGridLayout* grid, const QSharedPointer<RowWidget>& row, int gridRow);
    // A row in two tables, for a pane too narrow for one: keys up to lastGridKey in the channel
    // grid at gridRow, the rest at readingRow of the readings grid below it (readingColumn).
    static void placeRow(QGridLayout* grid, QGridLayout* readings, const QSharedPointer<RowWidget>& row, int gridRow,
                         int readingRow, int lastGridKey, int readingTagKey);
    // The readings grid's column of a key: the reading tag first, then the keys after lastGridKey.
    static int readingColumn(int key, int lastGridKey, int readingTagKey) {
        return key == readingTagKey ? 0 : key - lastGridKey;
    }
    // Takes the wheel filter off the editors and puts it on again (once each).
    void reinstallEventFilter(const QList<QWidget*>& editors);
    // The panel's own manual-submit mapper of the shown recording's row, for the recording's
    // values in the panel's double spin boxes (azimuths). The host's recording mapper would
    // write them back rounded at every save; this one is submitted by submitChanges, which
    // writes only the edited ones. On the panel's recording model.
    QDataWidgetMapper* recordingMapper() const { return ownRecordingMapper; }
    // Points the recording mapper at the shown recording, which fills its boxes: call it once
    // their ranges hold the stored values.
    void bindRecordingMapper();
    // Submits `m` without the double spin boxes among `editors` that still show the stored
    // value: those keep it unrounded.
    static void submitEdited(QDataWidgetMapper* m, const QList<QWidget*>& editors);
    // The panel's recording row at `column`.
    QVariant recordingValue(int column, int role = Qt::DisplayRole) const;

    QPersistentModelIndex recording;
    RecordingProxyModel* recordingModel = nullptr;
    SensorProxyModel* sensorModel = nullptr;
    QToolButton* infoBtn = nullptr;
    QMap<QString, QSharedPointer<RowWidget>> rows;
    QSharedPointer<RowWidget> headerRow;
    VtEventFilter* eventFilter = nullptr;
    QDataWidgetMapper* mapper = nullptr;

private:
    QDataWidgetMapper* const ownRecordingMapper;
};
