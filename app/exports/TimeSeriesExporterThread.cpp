#include "exports/TimeSeriesExporterThread.h"

#include "core/VtExceptionHandler.h"
#include "vtlib/base/VtException.h"
#include "vtlib/results/CsamtTSJsonExporter.h"
#include "vtlib/results/MTTSJsonExporter.h"

TimeSeriesExporterThread::WriterFactory& TimeSeriesExporterThread::writerFactory() {
    static WriterFactory factory;
    return factory;
}

void TimeSeriesExporterThread::setWriterFactory(WriterFactory factory) { writerFactory() = std::move(factory); }

TimeSeriesExporterThread::TimeSeriesExporterThread(TSExporterData data, QObject* parent) : QThread(parent) {
    if (writerFactory())
        m_writer = writerFactory()(std::move(data));
    else if (data.recordingKind == 0)
        m_writer = std::make_unique<MTTSJsonExporter>(std::move(data));
    else
        m_writer = std::make_unique<CsamtTSJsonExporter>(std::move(data));
}

TimeSeriesExporterThread::~TimeSeriesExporterThread() {
    // Only a writer still running is cancelled: a cancelled writer removes its files.
    if (isRunning()) {
        m_writer->cancel();
        wait();
    }
}

void TimeSeriesExporterThread::run() {
    bool failed = false;
    try {
        m_writer->startExporting();
    } catch (const VtException& e) {
        VtExceptionHandler::getInstance()->showError(QString::fromStdString(e.message),
                                                     QString::fromStdString(e.location), e.type);
        failed = true;
    } catch (...) {
        VtExceptionHandler::getInstance()->showError(tr("An unknown error occurred."),
                                                     QStringLiteral("tools/TSExporter:39"), VtExceptionType(27));
        failed = true;
    }
    // A partial file would later pass for a finished export; a cancelled one goes before the dialog
    // that waits for this thread closes, not only when the thread object is deleted later.
    if (failed || m_writer->isCancelled())
        m_writer->removeExportedFiles();
    if (failed) {
        emit abortExporting();
        stop();
    }
}

void TimeSeriesExporterThread::stop() {
    m_writer->cancel();
    quit();
}

void TimeSeriesExporterThread::updateCurrentValue() {
    emit statusUpdated(m_writer->progress());
}
