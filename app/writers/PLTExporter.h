#pragma once

#include "plots/MTProcessOutput.h"
#include "procmeta/ProcmetaData.h"

#include <QString>
#include <QStringList>

// Writes the MT results of one workbench as a PLT file: the PLT HEAD, the information block,
// then one table row per frequency from the highest to the lowest. Runs on the export worker thread.
class PLTExporter {
public:
    PLTExporter(const MTProcessOutput& output, const ProcmetaData& metadata, QString infoBlock);

    // Throws VtException (type 15) when the file cannot be written; nothing is left behind then.
    void save(QString path);
    QString text() const;

private:
    std::map<double, MTOutParams> m_results;
    const ProcmetaData& m_metadata;
    QString m_infoBlock;
    QStringList m_leftOut; // frequencies whose windows give no error, from the highest
};
