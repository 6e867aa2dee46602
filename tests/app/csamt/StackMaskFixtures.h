#pragma once

#include "csamt/StackRejectionModel.h"
#include "support/TempDir.h"

#include <QFile>
#include <QSignalSpy>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

// A channel folder with a stack-mask file path and the stack headers of its stacked file.
struct StackChannel {
    orvtest::TempDir dir{"orv-csamt"};
    QString maskPath = QString::fromStdString(dir.file("mask.bin"));
    QVector<float> frequencies;

    explicit StackChannel(QVector<float> freqs) : frequencies(std::move(freqs)) {}
    explicit StackChannel(int stacks) : frequencies(stacks, 8.0f) {}

    std::unique_ptr<StackRejectionModel> open(const QString& key, int stacks = -1) const {
        QVector<float> freqs = stacks < 0 ? frequencies : QVector<float>(stacks, 8.0f);
        QVector<float> rates(freqs.size(), 2400.0f);
        QVector<unsigned int> times(freqs.size());
        for (int i = 0; i < times.size(); ++i)
            times[i] = 1600000000u + unsigned(i) * 10u;
        return std::make_unique<StackRejectionModel>(maskPath, freqs, rates, times, key);
    }
    QByteArray fileBytes() const {
        QFile f(maskPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Toggles the accepted flag of stack `row` of the current workbench.
inline bool setAccepted(StackRejectionModel& model, int row, bool accepted) {
    const QModelIndex wb = model.getCurrentWBIndex(StackRejectionModel::WbName);
    return model.setData(model.index(row, StackRejectionModel::StackAccepted, wb), accepted, Qt::EditRole);
}

// Creates a workbench of the model's key and makes it current.
inline int createCurrent(StackRejectionModel& model, const QString& name) {
    const int id = model.createWorkbench(name, model.key());
    model.setCurrentWBIndex(model.indexByID(unsigned(id), StackRejectionModel::WbName));
    return id;
}

inline std::vector<bool> maskOf(std::initializer_list<int> flags) {
    std::vector<bool> out;
    for (int f : flags)
        out.push_back(f != 0);
    return out;
}
