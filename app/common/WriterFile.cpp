#include "common/WriterFile.h"

#include "common/VeltropUtil.h"
#include "vtlib/base/VtException.h"

#include <QFileInfo>
#include <QSaveFile>

void WriterFile::save(const QString& path, const QByteArray& bytes, const char* location) {
    QSaveFile file(path);
    // Unbuffered: a buffered short write (full disk) only shows at close, where the save file
    // does not look, and would be committed as a cut-off file.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(bytes) == bytes.size() &&
                         file.commit();
    if (!written) {
        file.cancelWriting();
        throw VtException(VeltropUtil::getExceptionFileErrorMsg(VT_WRITING_FAILED, QFileInfo(path).absoluteFilePath()),
                          location, VT_WRITING_FAILED);
    }
}
