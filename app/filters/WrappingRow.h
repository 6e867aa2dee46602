#pragma once

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

// Lays its blocks out left to right and, where the width does not hold them all at their
// minimum widths, carries the following blocks over onto further rows, keeping their order.
// Its minimum width is that of its widest block, so a narrow pane still shows every control.
class WrappingRow : public QWidget {
    Q_OBJECT
public:
    explicit WrappingRow(QWidget* parent = nullptr);

    // A block is kept whole on one row; give it a layout of its own controls.
    void addBlock(QWidget* block);
    int rowCount() const { return m_rowCount; }
    // The row the block sits on now, -1 for none of ours.
    int rowOf(const QWidget* block) const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int width);
    static int minimumWidthOf(const QWidget* block);

    QList<QWidget*> m_blocks;
    QList<int> m_rowOfBlock;
    QVBoxLayout* m_rows;
    int m_rowCount = 0;
    int m_arrangedFor = -1;
};
