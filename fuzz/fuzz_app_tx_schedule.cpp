// Transmitter schedule as a transmitter's recording or a configuration carries it: the input
// is the schedule blob (header and 21-byte records; with the first byte odd, the version-1
// layout whose header comes separately, in the second part), read into its records, the cycle
// duration computed and the schedule table filled. None of them documents an exception.
#include "FuzzApp.h"
#include "FuzzInput.h"

#include "receiverconfig/FreqSchedModel.h"
#include "receiverconfig/FreqSchedReader.h"

#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const bool separateHeader = data[0] & 1;
    const auto blobs = orvfuzz::parts(data + 1, size - 1, 2);
    QJsonObject jexconfig{{"version", separateHeader ? 1 : 2},
                          {"jexSched", QString::fromLatin1(QByteArray::fromStdString(blobs[0]).toBase64())}};
    if (separateHeader && blobs.size() > 1)
        jexconfig.insert("jexHeader", QString::fromLatin1(QByteArray::fromStdString(blobs[1]).toBase64()));
    const FreqSchedReader reader(jexconfig);
    FreqSchedModel model(reader.records);
    FreqSchedModel::calculateDuration(reader.header, reader.records, model.enabled);
    for (int row = 0; row < model.rowCount(); ++row)
        for (int column = 0; column < model.columnCount(); ++column) {
            model.data(model.index(row, column));
            model.data(model.index(row, column), Qt::CheckStateRole);
        }
    return 0;
}
