#pragma once

#include <QDialog>
#include <QList>
#include <QVariant>

#include <memory>

class QListWidget;

namespace Ui {
class ListEditor;
}

// Edits a group: a name and two lists, the available entries at the left and the members at
// the right, with arrow buttons that move the selected entries across. Knows nothing of what
// the entries mean; callers read the name and the lists after an Accepted result.
class ListEditor : public QDialog {
    Q_OBJECT

public:
    struct ListItem {
        QString text;
        QVariant data; // kept under Qt::UserRole of the list row
    };
    enum ListSide { Left = 0, Right = 1 };

    explicit ListEditor(QWidget* parent);
    ~ListEditor() override;

    void setListItems(const QList<ListItem>& left, const QList<ListItem>& right);
    void setEditNameLabel(const QString& text);
    void setCurrentEditName(const QString& text);
    void setLeftListHeaderText(const QString& text);
    void setRightListHeaderText(const QString& text);

    // Exactly as typed, blanks included.
    QString getName() const;
    QList<QVariant> getDataItemsLeft() const;
    QList<QVariant> getDataItemsRight() const;

    // Selects row 0 of the side's list (clearing the other list's selection); when that list is
    // empty and fallBack is set, row 0 of the other list instead.
    void selectFirstItem(ListSide side, bool fallBack);

public slots:
    void moveSelectedItemsToRight();
    void moveSelectedItemsToLeft();
    void updateButtonStates();
    // Refuses a blank name with a warning and stays open.
    void accept() override;

private:
    QListWidget* list(ListSide side) const;
    void moveSelected(ListSide from);
    static QList<QVariant> dataItems(const QListWidget* list);

    std::unique_ptr<Ui::ListEditor> ui;
};
