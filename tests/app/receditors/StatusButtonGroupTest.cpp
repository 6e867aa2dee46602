/*
 * Checks StatusButtonGroup, three radio buttons standing for an ItemStatus. The status starts
 * unapproved with nothing checked, then follows setStatus and clicks. It is exposed as the
 * "status" property, which a QDataWidgetMapper reads and writes.
 */
#include "receditors/StatusButtonGroup.h"

#include <gtest/gtest.h>

#include <QDataWidgetMapper>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardItemModel>

namespace {

// The message handler appends to the list that captured points at, and only while captured is set.
QStringList* captured = nullptr;
void capture(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (captured)
        *captured << message;
}

QRadioButton* button(StatusButtonGroup& g, const char* name) { return g.findChild<QRadioButton*>(name); }

} // namespace

TEST(StatusButtonGroupTest, StatusFollowsTheButtons) {
    StatusButtonGroup group;
    EXPECT_EQ(group.getStatus(), ITEM_UNAPPROVED);
    for (const char* name : {"radioApproved", "radioUndefined", "radioRejected"})
        EXPECT_FALSE(button(group, name)->isChecked()) << name;

    QSignalSpy changed(&group, &StatusButtonGroup::selectionChanged);
    group.setStatus(ITEM_APPROVED);
    EXPECT_TRUE(button(group, "radioApproved")->isChecked());
    changed.clear();
    button(group, "radioRejected")->click();
    // A click emits twice, once as Approved is unchecked and once as Rejected is checked; both
    // signals carry the new status.
    ASSERT_EQ(changed.count(), 2); // Approved unchecked, Rejected checked
    EXPECT_EQ(changed[0][0].value<ItemStatus>(), ITEM_REJECTED);
    EXPECT_EQ(changed[1][0].value<ItemStatus>(), ITEM_REJECTED);
    changed.clear();
    // Setting the status already held emits nothing.
    group.setStatus(ITEM_REJECTED);
    EXPECT_TRUE(changed.isEmpty());

    QStringList messages;
    captured = &messages;
    const QtMessageHandler old = qInstallMessageHandler(capture);
    // 3 is no status: a warning is logged, and the status and signals are left unchanged.
    group.setStatus(static_cast<ItemStatus>(3));
    qInstallMessageHandler(old);
    captured = nullptr;
    EXPECT_EQ(messages, QStringList{"undefined item status"});
    EXPECT_EQ(group.getStatus(), ITEM_REJECTED);
    EXPECT_TRUE(changed.isEmpty());

    // Cleared while no recording is shown: nothing checked, not the last recording's status.
    group.uncheckAll();
    EXPECT_EQ(group.getStatus(), ITEM_UNAPPROVED);
    for (const char* name : {"radioApproved", "radioUndefined", "radioRejected"})
        EXPECT_FALSE(button(group, name)->isChecked()) << name;
    // Exclusivity is back afterwards.
    group.setStatus(ITEM_APPROVED);
    // Unapproved clears the checked Approved button.
    group.setStatus(ITEM_UNAPPROVED);
    EXPECT_FALSE(button(group, "radioApproved")->isChecked());
}

TEST(StatusButtonGroupTest, PropertyRoundTripThroughAMapper) {
    // Column 19 holds the status: 1 checks Approved, 2 reads back as Rejected, and clicking
    // Undefined writes 0 on submit.
    QStandardItemModel model(2, 20);
    model.setData(model.index(0, 19), 1);
    model.setData(model.index(1, 19), 2);
    StatusButtonGroup group;
    QDataWidgetMapper mapper;
    mapper.setModel(&model);
    mapper.setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    mapper.addMapping(&group, 19, "status");
    mapper.setCurrentIndex(0);
    EXPECT_TRUE(button(group, "radioApproved")->isChecked());
    EXPECT_EQ(group.property("status").toInt(), 1);
    mapper.setCurrentIndex(1);
    EXPECT_EQ(group.getStatus(), ITEM_REJECTED);
    button(group, "radioUndefined")->click();
    mapper.submit();
    EXPECT_EQ(model.data(model.index(1, 19)).toInt(), 0);
}
