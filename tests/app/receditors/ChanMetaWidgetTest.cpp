/*
 * Tests for ChanMetaWidget's RowWidget, its caption and line helpers, and VtEventFilter. A
 * RowWidget holds widgets by integer key. It reads and writes their values according to each
 * widget's exact class, owns them, and can map them to QDataWidgetMapper sections and later drop
 * those mappings. The filter test checks that a wheel turned over an unfocused spin box or combo
 * box scrolls the form, and a focused one takes the step.
 */
#include "receditors/ChanMetaWidget.h"
#include "receditors/VtEventFilter.h"

#include "WheelEvents.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDataWidgetMapper>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

namespace {

// Q_OBJECT gives this subclass its own class name, so a row that matches exact class names treats
// it as unknown.
class NamedLineEdit : public QLineEdit {
    Q_OBJECT
};

QComboBox* threeItems() {
    auto* box = new QComboBox;
    box->addItems({"None", "Low pass", "Notch"});
    return box;
}

}  // namespace

TEST(ChanMetaWidgetRowTest, ValueAndSetValueByExactClassName) {
    ChanMetaWidget::RowWidget row;
    auto* label = new QLabel("E1");
    auto* spin = new QSpinBox;
    spin->setRange(0, 1000);
    auto* dspin = new QDoubleSpinBox;
    dspin->setRange(0, 1000);
    auto* check = new QCheckBox;
    auto* edit = new QLineEdit;
    auto* combo = threeItems();
    auto* named = new NamedLineEdit;
    auto* button = new QToolButton;
    row.addWidget(label, 0);
    row.addWidget(spin, 1);
    row.addWidget(dspin, 2);
    row.addWidget(check, 3);
    row.addWidget(edit, 4);
    row.addWidget(combo, 5);
    row.addWidget(named, 6);
    row.addWidget(button, 7);

    struct Case {
        int key;
        QVariant in;
        QVariant out;
    };
    const Case cases[] = {
        {0, QString("H2"), QString("H2")},
        {1, 42, 42},
        {2, 12.5, 12.5},
        {3, true, true},
        {4, QString("abc"), QString("abc")},
        {5, 2, 2},
        {5, QString("Low pass"), 1},
        {5, 0.0, 1},  // a double leaves the combo box as it was
        {6, QString("x"), QVariant()},
    };
    for (const Case& c : cases) {
        row.setValue(c.key, c.in);
        EXPECT_EQ(row.value(c.key), c.out) << "key " << c.key;
    }
    named->setText("typed");
    // Text typed into the subclass still cannot be read through the row.
    EXPECT_FALSE(row.value(6).isValid());
    EXPECT_EQ(named->text(), "typed");

    const QIcon before = button->icon();
    // For a tool button a string sets the tooltip and an icon sets the icon; neither value can be
    // read back.
    row.setValue(7, QString("Matching calibration found"));
    EXPECT_EQ(button->toolTip(), "Matching calibration found");
    EXPECT_TRUE(button->icon().isNull() && before.isNull());
    QPixmap pm(4, 4);
    pm.fill(Qt::red);
    row.setValue(7, QIcon(pm));
    EXPECT_FALSE(button->icon().isNull());
    EXPECT_EQ(button->toolTip(), "Matching calibration found");
    EXPECT_FALSE(row.value(7).isValid());

    // A pixmap given to a label is shown as its pixmap.
    row.setValue(0, pm);
    EXPECT_EQ(label->pixmap(Qt::ReturnByValue).size(), QSize(4, 4));

    // Disabling the row disables the widgets it holds.
    row.setEnabled(false);
    EXPECT_FALSE(row.isEnabled());
    EXPECT_FALSE(spin->isEnabled());
    EXPECT_FALSE(button->isEnabled());
}

TEST(ChanMetaWidgetRowTest, RowOwnsItsWidgetsAndReplacesByKey) {
    QWidget host;
    auto row = QSharedPointer<ChanMetaWidget::RowWidget>::create();
    QPointer<QSpinBox> first = new QSpinBox(&host);
    QPointer<QSpinBox> second = new QSpinBox(&host);
    row->addWidget(first, 1);
    // A second widget under key 1 deletes the first, although the first had a host parent.
    row->addWidget(second, 1);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(row->widget(1), second.data());
    // Dropping the last reference to the row deletes the widget it still holds.
    row.reset();
    EXPECT_TRUE(second.isNull());
}

TEST(ChanMetaWidgetRowTest, RemovedMappingsSubmitNothing) {
    QStandardItemModel model(1, 3);
    model.setData(model.index(0, 1), 10);
    model.setData(model.index(0, 2), QString("S"));
    QWidget panel;
    auto* mapper = new QDataWidgetMapper(&panel);
    mapper->setModel(&model);
    mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    // The row is given the mapper, so the widgets added with a section are mapped to model
    // columns.
    ChanMetaWidget::RowWidget row(mapper);
    auto* spin = new QSpinBox(&panel);
    spin->setRange(0, 100);
    auto* edit = new QLineEdit(&panel);
    row.addWidget(spin, 0, 1);
    // The edit is mapped through its text property to column 2; the line, added without a section,
    // is not mapped.
    row.addWidget(edit, 1, 2, "text");
    row.addWidget(ChanMetaWidget::createLine(), 2);
    mapper->setCurrentIndex(0);
    EXPECT_EQ(spin->value(), 10);
    EXPECT_EQ(edit->text(), "S");

    spin->setValue(20);
    mapper->submit();
    EXPECT_EQ(model.data(model.index(0, 1)).toInt(), 20);

    spin->setValue(30);
    edit->setText("T");
    // After the mappings are dropped, submit writes nothing and the widgets keep the values typed
    // into them.
    row.removeMappings();
    mapper->submit();
    EXPECT_EQ(model.data(model.index(0, 1)).toInt(), 20);
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), "S");
    EXPECT_EQ(spin->value(), 30);
}

TEST(ChanMetaWidgetHelpersTest, CaptionsAndLines) {
    std::unique_ptr<QLabel> bold(ChanMetaWidget::createCustomLabel("Dipole", true));
    std::unique_ptr<QLabel> plain(ChanMetaWidget::createCustomLabel("Dipole", false));
    EXPECT_EQ(bold->parent(), nullptr);
    // 75 and 50 are Qt 5's bold and normal font weights.
    EXPECT_EQ(bold->font().weight(), 75);
    EXPECT_EQ(plain->font().weight(), 50);
    EXPECT_EQ(bold->alignment(), Qt::AlignCenter);
    EXPECT_EQ(bold->textFormat(), Qt::RichText);
    EXPECT_TRUE(bold->textInteractionFlags() & Qt::TextSelectableByMouse);
    std::unique_ptr<QFrame> line(ChanMetaWidget::createLine());
    EXPECT_EQ(line->frameShape(), QFrame::VLine);
    EXPECT_EQ(line->lineWidth(), 1);
}

TEST(VtEventFilterTest, WheelScrollsTheFormUntilTheEditorHasTheFocus) {
    QScrollArea area;
    area.resize(200, 150);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* spin = new QSpinBox;
    spin->setRange(0, 100);
    spin->setValue(50);
    auto* combo = threeItems();
    auto* elsewhere = new QLineEdit;
    layout->addWidget(spin);
    layout->addWidget(combo);
    layout->addWidget(elsewhere);
    // The spacing makes the content taller than the 150-pixel area, so there is room to scroll.
    layout->addSpacing(2000);
    area.setWidget(content);
    VtEventFilter filter;
    spin->installEventFilter(&filter);
    combo->installEventFilter(&filter);
    area.show();
    area.activateWindow();
    // Focus only moves inside an active window, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));

    for (QWidget* w : {static_cast<QWidget*>(spin), static_cast<QWidget*>(combo)}) {
        SCOPED_TRACE(w->metaObject()->className());
        // Passing over: the form scrolls, the box keeps its value and gets no focus.
        elsewhere->setFocus();
        area.verticalScrollBar()->setValue(0);
        turnWheelOver(w);
        EXPECT_GT(area.verticalScrollBar()->value(), 0);
        EXPECT_TRUE(elsewhere->hasFocus());
        // Clicked or tabbed into: the box takes the step.
        w->setFocus(Qt::TabFocusReason);
        turnWheelOver(w);
    }
    // Each box took exactly one step, and only while it had focus: 50 went down to 49, and index 0
    // went to 1.
    EXPECT_EQ(spin->value(), 49);
    EXPECT_EQ(combo->currentIndex(), 1);
}

#include "ChanMetaWidgetTest.moc"
