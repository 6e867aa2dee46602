#pragma once

#include "receditors/ChanMetaWidget.h"

#include <memory>

namespace Ui {
class CsamtMagSelectMetaWidget;
}
class QGridLayout;

// The magnetic channels of one candidate CSAMT recording, one radio button each, for choosing
// the channel that gives a CSAMT recording its magnetic field. Shows values only; nothing is
// ever submitted.
class CsamtMagSelectMetaWidget : public ChanMetaWidget {
    Q_OBJECT
public:
    enum Key { SelectKey = 0, TagKey = 1, SensorKey = 2, DetectedKey = 3, SerialKey = 4 };

    explicit CsamtMagSelectMetaWidget(QWidget* parent = nullptr);
    ~CsamtMagSelectMetaWidget() override;

    void loadRecordingData(const QModelIndex& recording) override;
    void applyEventFilter() override {}
    void resize(int count) override;
    using QWidget::resize;

    // The source in use now; marked " [current]" from the next load on.
    void setCurrentSelected(const QString& recId, const QString& chanTag);
    // At least one magnetic channel of the shown recording is on.
    bool isValid() const;
    void createRow(const QString& chTag, int row, bool selected);
    QGridLayout* rowGrid() const;

public slots:
    void radioSelectionChanged(bool checked);

signals:
    void magSelected(QString chTag);

private:
    std::unique_ptr<Ui::CsamtMagSelectMetaWidget> ui;
    QString currentRecording;
    QString currentChannel;
    bool selectionMade = false;
};
