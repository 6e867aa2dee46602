#pragma once

#include <QDialog>
#include <QMap>
#include <QVariant>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;
class SensorModel;
class SensorProxyModel;

namespace Ui {
class MultiRecEditorPrompt;
}

// The "Batch Editing" prompt of the multi-recording editor: the fields of one view mode, each
// behind a check box; getData returns only the ticked ones, keyed by their column number.
class MultiRecEditorPrompt : public QDialog {
    Q_OBJECT

public:
    explicit MultiRecEditorPrompt(QWidget* parent = nullptr);
    ~MultiRecEditorPrompt() override;

    void setMode(int mode);
    QMap<int, QVariant> getData() const;


    static void insertData(const QLineEdit* widget, QMap<int, QVariant>* map, int column);
    static void insertData(const QDoubleSpinBox* widget, QMap<int, QVariant>* map, int column);
    static void insertData(const QCheckBox* widget, QMap<int, QVariant>* map, int column);
    static void insertData(const QComboBox* widget, QMap<int, QVariant>* map, int column);
    static void insertData(const QSpinBox* widget, QMap<int, QVariant>* map, int column);
    static void insertData(const QButtonGroup* group, QMap<int, QVariant>* map, int column);

private:
    Ui::MultiRecEditorPrompt* ui;
    SensorModel* m_sensorModel;
    SensorProxyModel* m_sensorProxy;
};
