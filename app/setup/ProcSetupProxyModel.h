#pragma once

#include "common/ChannelDataCols.h"
#include "setup/ProcSetupFilter.h"
#include "vtlib/dsp/ChanParams.h"
#include "vtlib/dsp/ProcessType.h"

#include <QCollator>
#include <QMap>
#include <QPixmap>
#include <QSortFilterProxyModel>

// The recordings a processing set-up may combine with a chosen one, with set-up texts for the
// channel cells and recordings in natural order of their unique ids.
class ProcSetupProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    enum WarningFormat { WarningIcon = 0, WarningText = 1 };
    static const QChar OHM_SIGN;
    // Channel column shown with the set-up's warning.
    static constexpr int WARNING_COLUMN = 57;
    // Recording column holding the composite label.
    static constexpr int LABEL_COLUMN = 5;
    // Recording column whose display text is the row's tooltip.
    static constexpr int TOOLTIP_COLUMN = 118;

    explicit ProcSetupProxyModel(ProcessType processType, QObject* parent = nullptr);

    void setFilter(const ProcSetupFilter& filter);
    const ProcSetupFilter& filter() const { return m_filter; }
    void setCustomStationName(const QString& label, int row);
    void clearCustomStationNames();
    // Replaces every custom name at once with one re-sort, for labelling many rows.
    void setCustomStationNames(const QMap<int, QString>& labels);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QString getCustomStationName(const QModelIndex& recIndex) const;
    QVariant getWarning(const QModelIndex& chanIndex, WarningFormat format) const;
    QVariant chanData(const QModelIndex& recIndex, const QString& tag, ChannelDataCols::Column column) const;

    // The library's record of one channel row, read through the index's own model (so a set-up
    // proxy's cells apply); the default record for anything that is not a channel row.
    static ChanParams buildParamsFromChannel(const QModelIndex& chanIndex, const QString& receiverCalPath,
                                             const QString& sensorCalPath);

    ProcessType processType() const { return m_processType; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QPixmap m_redWarningIcon;
    QPixmap m_warningIcon;
    // Each warning pixmap encoded once: views ask for the decoration on every paint.
    QByteArray m_redWarningPng;
    QByteArray m_warningPng;
    QByteArray m_noWarningPng;
    QPixmap m_noWarningIcon;
    QMap<int, QString> customStationNames;
    ProcSetupFilter m_filter;
    ProcessType m_processType;
    QCollator m_collator;
    bool m_collatorIsNumeric = false;
};
