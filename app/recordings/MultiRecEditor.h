#pragma once

#include "recordings/EditMode.h"

#include <QDialog>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class MultiRecEditorPrompt;
class MultiRecEditorProxyModel;
class QAbstractItemDelegate;
class RecLibraryFilterToolbar;
class RecordingFilterLayer;
class RecordingModel;
class RecordingProxyModel;
class SensorProxyModel;

namespace Ui {
class MultiRecEditor;
}

// The modal "Multi Rec Editor": the chosen recordings of one recording type in a table, either
// their recording fields or the fields of one chosen channel each. Edits wait in the batch
// editor proxy until Save writes them through the recording model; Cancel drops them.
class MultiRecEditor : public QDialog {
    Q_OBJECT

public:
    // The table's delegate lives in a higher layer; the layer that owns it registers a factory
    // at start-up. Without one the table keeps the view's default delegate.
    using DelegateFactory = std::function<QAbstractItemDelegate*(MultiRecEditorProxyModel* model, QObject* parent)>;
    using DelegateModeSetter = std::function<void(QAbstractItemDelegate* delegate, EditMode mode)>;
    static void setDelegateFactory(DelegateFactory factory, DelegateModeSetter modeSetter);

    // Runs a prompt that the editor has set up; true when it was accepted. The default runs exec().
    using PromptRunner = std::function<bool(MultiRecEditorPrompt& prompt)>;
    static void setPromptRunner(PromptRunner runner);

    MultiRecEditor(QString directory, SensorProxyModel* sensors, RecordingModel* recordings,
                   QSet<QString> recordingIds, QWidget* parent = nullptr);
    ~MultiRecEditor() override;

    void initFilters(int groupIdx, int filterIdx);
    void updateRecTypeFilter();
    void resetUiControls();

    RecLibraryFilterToolbar* filterToolbar() const { return m_toolbar; }
    MultiRecEditorProxyModel* editorModel() const { return m_editProxy; }
    RecordingProxyModel* recordingProxy() const { return m_recProxy; }

public slots:
    void accept() override;
    void changeView(int index);
    void changeChan(QString tag);
    void editSelectedRows();
    void resetChanges();

private:
    void installToolbarLayer(const QVariant& value);
    void updateEditButton();
    int currentRecType() const;

    Ui::MultiRecEditor* ui;
    RecLibraryFilterToolbar* m_toolbar;
    RecordingModel* m_recordings;
    RecordingProxyModel* m_recProxy;
    MultiRecEditorProxyModel* m_editProxy;
    QAbstractItemDelegate* m_delegate = nullptr;
    std::unique_ptr<RecordingFilterLayer> m_typeLayer;
};
