#pragma once

#include "sitebrowser/StackedWorkbenchModel.h"

#include <QAbstractItemModel>
#include <QList>
#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QUndoGroup;
class QUndoStack;
class StackMaskNode;
class StackMaskWorkbench;

// The accept/reject workbenches of the stacks of one channel, kept in the channel's stack-mask
// file. Top-level rows are workbenches, their children the stacks. Several owners share one file,
// each with its own key: the file remembers per key which workbench is current, and workbench 0,
// "Unedited", is common to all keys and rejects nothing. Every change of a stack's flag is an
// undoable command on the current workbench's undo stack; the undo stack at position n of the
// group belongs to the workbench with id n. Only save() writes the file.
class StackRejectionModel : public StackedWorkbenchModel {
    Q_OBJECT
public:
    // Workbench rows use WbName to WbKey, stack rows StackText to StackLabel.
    enum Column {
        WbName = 0,      // display: name; user: id
        WbStatus = 1,    // display, background: status text and colour; user: ItemStatus as int
        WbKey = 2,       // display: owner key
        StackText = 3,   // display: "Stack n/N - f[Hz]"; user: frequency (float)
        StackAccepted = 4, // display, user: accepted flag (bool)
        StackRow = 5,    // display: row text; user: row
        StackRate = 6,   // display: sample rate text; user: sample rate (float)
        StackTime = 7,   // display: start time text; user: start time (s, unsigned)
        StackLabel = 8,  // display: "Stack n/N"
        ColumnCount = 9
    };

    // Field widths of the stack-mask file: a longer key or name would be cut when saved.
    static constexpr int MAX_KEY_BYTES = 25;
    static constexpr int MAX_NAME_BYTES = 255;

    // Reads the stack-mask file when it exists; its VtException leaves the constructor.
    StackRejectionModel(QString maskFilePath, QVector<float> frequencies, QVector<float> sampleRates,
                        QVector<unsigned int> startTimes, QString key, QObject* parent = nullptr);
    ~StackRejectionModel() override;

    // As the constructor, but a stack-mask file that cannot be read gives the single workbench
    // "Unedited" and keeps the reason in loadError() instead of throwing. save() still reads the
    // file first, so it refuses to write over the unread workbenches.
    static StackRejectionModel* openKeepingLoadError(QString maskFilePath, QVector<float> frequencies,
                                                     QVector<float> sampleRates, QVector<unsigned int> startTimes,
                                                     QString key, QObject* parent = nullptr);
    // Why the existing stack-mask file could not be read; empty when it was read or did not exist.
    QString loadError() const { return m_loadError; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Appends a workbench with every stack accepted and returns its id; the current workbench
    // stays. A name longer than the file keeps is refused (-1).
    int createWorkbench(const QString& name, const QString& key);
    QModelIndex indexByID(unsigned int id, int column) const override;
    // "Unedited" (id 0) is never removed.
    void removeWorkbench(int id);
    void removeCurrentWorkbench();
    void setCurrentWBIndex(const QModelIndex& index);
    unsigned int getCurrentWBID() const override;
    QModelIndex getCurrentWBIndex(int column) const override;
    // Editable unless the stack-mask file on disk could not be read.
    bool isEditable() const override { return m_loadError.isEmpty(); }
    // "Unedited" and the workbenches whose key contains the text, as StackMaskFilterProxy lists them.
    QList<quint32> filteredWorkbenchIds(const QString& filter) const override;
    // The id the next new workbench receives.
    unsigned int nextWorkbenchId() const;

    QModelIndex getCurrentStack(int column) const;
    void setCurrentStack(unsigned int row);
    std::vector<bool> getMask(unsigned int id) const;
    std::vector<bool> getCurrentMask() const;
    float frequencyAt(int row) const;
    QList<float> frequencyList() const;
    int stackCount() const { return m_frequencies.size(); }
    // The stacked file has grown (its recording was imported again): the later stacks join the
    // model, accepted in every workbench that was made for the stacks known so far.
    void appendStacks(const QVector<float>& frequencies, const QVector<float>& sampleRates,
                      const QVector<unsigned int>& startTimes);
    QString key() const { return QString::fromStdString(m_key); }
    QString maskFilePath() const { return m_maskFilePath; }

    void emitDataChanged(const QModelIndex& index);
    // Sets the flag of the stack at index without an undo command (the command's own step).
    bool setStackFlag(const QModelIndex& index, bool accepted);
    QUndoGroup* undoGroup() const { return m_undoGroup; }
    // Undo stack of the workbench with that id; null when none was made for it.
    QUndoStack* undoStackOf(unsigned int id) const;

    // When the user hears of a failed save: at once, or once control is back in the event loop,
    // for a caller that is going away (a closing editor, a tab being destroyed).
    enum FailureReport { ReportNow, ReportLater };
    // Writes the file, keeping the workbenches that other keys' models saved meanwhile. A failure
    // is logged and reported to the user; false then, and the file is unchanged.
    bool save(FailureReport report = ReportNow);

public slots:
    void undo();
    void redo();

signals:
    void selectionChanged(int id);

private:
    struct KeepLoadError {};
    StackRejectionModel(KeepLoadError, QString maskFilePath, QVector<float> frequencies, QVector<float> sampleRates,
                        QVector<unsigned int> startTimes, QString key, QObject* parent);
    void startFresh(const QString& key);

    StackMaskWorkbench* workbenchOf(const QModelIndex& index) const;
    bool isStack(const QModelIndex& index) const;
    StackMaskWorkbench* workbenchAt(int row) const;
    int rowOfId(unsigned int id) const;
    int32_t& currentIdEntry() const;
    QVariant wbData(const StackMaskWorkbench& wb, int column, int role) const;
    QVariant maskData(const StackMaskWorkbench& wb, int row, int column, int role) const;
    void appendUndoStack();
    void activateUndoStack(unsigned int id);
    std::shared_ptr<StackMaskNode> treeToSave(const std::shared_ptr<StackMaskNode>& onDisk) const;

    QVector<float> m_frequencies;
    QVector<float> m_sampleRates;
    QVector<unsigned int> m_startTimes;
    QString m_maskFilePath;
    std::shared_ptr<StackMaskNode> m_root;
    QUndoGroup* m_undoGroup = nullptr;
    QVector<QUndoStack*> m_undoStacks;
    std::string m_key;
    // Row 0 is shared by every key: a save writes this model's copy only when it changed it.
    bool m_sharedRowEdited = false;
    QString m_loadError;
};
