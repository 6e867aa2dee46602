#pragma once

#include <QTableView>

// A table view that fits every column to its contents, plus a margin, whenever it is resized;
// the columns stay resizable by the user between resizes.
class VtTableView : public QTableView {
    Q_OBJECT

public:
    explicit VtTableView(QWidget* parent = nullptr);

    static constexpr int ColumnMargin = 20;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
