#pragma once

#include <QList>
#include <QSortFilterProxyModel>

class ProcessDataModel;

// How a CSAMT or TDEM site controller finds the site rows that use a recording, channel,
// sensor or instrument: it sets a kind and a text and walks the rows that stay.
class SiteControllerProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    enum SiteControllerFilter {
        ByName = 0,         // part of the row's name, any case
        BySensorSerial = 1, // the rest compare whole texts
        ByInstrumentId = 2, // the receiver of E or of H
        ByERecording = 3,
        ByHRecording = 4,
        ByAnyRecording = 5,
        ByJexRecording = 6
    };

    SiteControllerProxyModel(ProcessDataModel* model, QObject* parent = nullptr);

    void setFilter(const QString& text, SiteControllerFilter kind);
    // The node types that may pass, besides the root; empty: no restriction.
    void setDataNodeFilter(const QList<int>& types);
    ProcessDataModel* srcModel() const { return m_model; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    ProcessDataModel* m_model;
    QString m_text;
    SiteControllerFilter m_kind = ByName;
    QList<int> m_types;
};
