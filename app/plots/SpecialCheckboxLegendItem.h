#pragma once

#include <qcustomplot.h>

// A legend entry with a check box that switches an overlay on and off: a sample of the linked
// graph, the box and the text. Checking it shows the linked graph as a line with discs,
// unchecking hides it.
class SpecialCheckboxLegendItem : public QCPAbstractLegendItem {
    Q_OBJECT
public:
    explicit SpecialCheckboxLegendItem(QCPLegend* parent);

    void setChecked(bool on);
    void setVisible(bool on);

    QString text;
    QCPGraph* graph = nullptr; // not owned
    bool checked = true;
    int sampleWidth = 20;
    int checkboxSize = 16;
    int spacing = 6;

signals:
    void checkboxToggled(bool checked);

protected:
    void draw(QCPPainter* painter) override;
    QSize minimumOuterSizeHint() const override;
};
