// The combo box that offers its private items only on a left click with Shift held.
#include "receiverconfig/SpecialComboBox.h"

#include "support/WidgetFit.h"

#include <QHBoxLayout>

#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Each item is rendered as "text=data" so a list comparison checks both the texts and the stored
// data.
QStringList itemsOf(const QComboBox& box) {
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts << box.itemText(i) + "=" + box.itemData(i).toString();
    return texts;
}

// A full press and release at the centre, then hidePopup, so a popup the click opened does not
// stay up into the next case.
void press(SpecialComboBox& box, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    QTest::mousePress(&box, button, modifiers, box.rect().center());
    QTest::mouseRelease(&box, button, modifiers, box.rect().center());
    box.hidePopup();
}
} // namespace

TEST(SpecialComboBoxTest, ShiftLeftClickOffersOnlyThePrivateItems) {
    SpecialComboBox box;
    QStringList publicTexts;
    for (int i = 0; i < 6; ++i) {
        box.addPublicItem(QStringLiteral("Public %1").arg(i), i);
        publicTexts << QStringLiteral("Public %1=%2").arg(i).arg(i);
    }
    box.addPrivateItem("Private A", "a");
    box.addPrivateItem("Private B", "b");
    const QStringList privateTexts{"Private A=a", "Private B=b"};
    box.addItem("Stale");
    // The public and private lists are kept apart from the shown items: only the item added with
    // addItem is in the box until a click refills it.
    EXPECT_EQ(itemsOf(box), QStringList({"Stale="}));
    // The box is given a size and shown so the synthetic clicks land on a visible widget.
    box.resize(160, 30);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));

    const struct {
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        bool privateItems;
    } cases[] = {
        {Qt::LeftButton, Qt::ShiftModifier, true},
        {Qt::LeftButton, Qt::NoModifier, false},
        {Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, true},
        {Qt::RightButton, Qt::ShiftModifier, false},
        {Qt::MiddleButton, Qt::ShiftModifier, false},
        {Qt::LeftButton, Qt::ControlModifier, false},
    };
    for (const auto& c : cases) {
        // A fresh spy per case counts only the index changes caused by that case's click.
        QSignalSpy current(&box, qOverload<int>(&QComboBox::currentIndexChanged));
        press(box, c.button, c.modifiers);
        const QStringList expected = c.privateItems ? privateTexts : publicTexts;
        EXPECT_EQ(itemsOf(box), expected) << int(c.button) << " " << int(c.modifiers);
        // Refilled from empty: the first item of the list becomes current.
        EXPECT_EQ(box.currentIndex(), 0);
        // Because the box passes through empty on each refill, the current index changes even when
        // it was already 0, so the spy always records a signal.
        EXPECT_FALSE(current.isEmpty());
    }
}

TEST(SpecialComboBoxTest, AnEmptySourceLeavesTheBoxEmpty) {
    SpecialComboBox box;
    box.addPublicItem("Only public", 1);
    box.resize(160, 30);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    press(box, Qt::LeftButton, Qt::ShiftModifier);
    // With no private items, a Shift click leaves the box empty with current index -1. The plain
    // click then brings the public list back.
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(box.currentIndex(), -1);
    press(box, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(itemsOf(box), QStringList({"Only public=1"}));
}

// Laid out at its own size hint, the box shows whole whichever text either list puts in it,
// though it holds only its first item when it is first shown.
TEST(SpecialComboBoxTest, ItsSizeHintHoldsEveryTextOfBothLists) {
    // The box sits in a row with a trailing stretch, so the layout gives it its size hint instead
    // of stretching it to the window width.
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* box = new SpecialComboBox(&window);
    row->addWidget(box);
    row->addStretch();
    // The box first holds only the text of the first public item, so its first size hint cannot
    // come from its shown items alone.
    box->addItem("KVR-4M", 0);
    box->addPublicItem("KVR-4M", 0);
    box->addPublicItem("KVR-6E", 1);
    box->addPrivateItem("ZKJ-31A", 2);
    box->addPrivateItem("A much longer private receiver", 3);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // An empty result from cutTexts is taken as every text in the window being shown whole; lines
    // formats the list for the failure message.
    EXPECT_TRUE(orvtest::cutTexts(&window).isEmpty()) << orvtest::lines(orvtest::cutTexts(&window));
    // A plain click loads the public list and a Shift click loads the private one. Each item is
    // then made current in turn, with a short wait so the box repaints before the texts are
    // checked.
    for (const Qt::KeyboardModifiers held : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        press(*box, Qt::LeftButton, held);
        for (int i = 0; i < box->count(); ++i) {
            box->setCurrentIndex(i);
            QTest::qWait(10);
            const QStringList cut = orvtest::cutTexts(&window);
            EXPECT_TRUE(cut.isEmpty()) << orvtest::lines(cut);
        }
    }
}
