/*
 * Builds a paged rich-text site report and saves it as PDF or ODF. The constructor fixes page
 * size, margin and font. The add methods then append pages in call order through one cursor, and
 * each begins with beginPage, so only the first page has no forced break. The pages hold a
 * workbench table, calibration plots, a site map, and one plot with a settings table per
 * workbench. save renders the finished document into memory and hands the bytes to WriterFile, so
 * it comes after every page has been added.
 */
#include "writers/SiteReportGenerator.h"

#include "calibration/CalibrationManPlot.h"
#include "common/WriterFile.h"
#include "maps/ProcSiteMap.h"
#include "maps/VtMapRenderer.h"
#include "plots/VtAxisRect.h"
#include "plots/VtCalPlot.h"
#include "plots/VtDblPlot.h"
#include "plots/VtScatterStyle.h"
#include "sites/CPProxyModel.h"
#include "sites/MTProcessSite.h"
#include "sites/MaskItemRole.h"
#include "sites/SiteMapBridge.h"
#include "vtlib/base/UniversalCalibrationType.h"
#include "vtlib/base/VtException.h"
#include "vtlib/calibration/UniversalCalReader.h"

#include <QBuffer>
#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPdfWriter>
#include <QSettings>
#include <QTextBlockFormat>
#include <QTextDocumentWriter>
#include <QTextImageFormat>
#include <QTextTable>
#include <QTextTableFormat>
#include <QUrl>

#include <exception>

namespace {

// A function-local static holds the preparation step, so every generator shares the single step
// most recently passed to setMapPreparation.
std::function<void(Map&)>& mapPreparation() {
    static std::function<void(Map&)> prepare;
    return prepare;
}

const char* const kLocation = "writers/SiteReportGenerator";

// An invalid time gives "unknown". The cover table passes withZone false because its column titles
// already say UTC.
QString utcText(const QDateTime& t, bool withZone = true) {
    if (!t.isValid())
        return QObject::tr("unknown");
    const QString text = t.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return withZone ? text + QStringLiteral(" UTC") : text;
}

QString locationText(const QGeoCoordinate& c) {
    if (!c.isValid())
        return QObject::tr("unknown");
    // Five decimals for each of latitude and longitude.
    return QStringLiteral("%1, %2").arg(c.latitude(), 0, 'f', 5).arg(c.longitude(), 0, 'f', 5);
}

// Negative input, such as the -1 that addSitePage passes when start or stop is invalid, gives
// "unknown"; 3725 seconds gives "1 h 2 min 5 s".
QString durationText(qint64 seconds) {
    if (seconds < 0)
        return QObject::tr("unknown");
    return QStringLiteral("%1 h %2 min %3 s").arg(seconds / 3600).arg((seconds / 60) % 60).arg(seconds % 60);
}

// An unnamed workbench 7 shows as "Workbench 7".
QString workbenchName(const MTProcessSite& site, unsigned int id) {
    const QString name = site.getWbName(id);
    return name.isEmpty() ? QObject::tr("Workbench %1").arg(id) : name;
}

// Both a missing workbench view and an id that the view cannot find give "None", as does any
// rotation mode other than angle or strike.
QString rotationText(const MTProcessSite& site, unsigned int id) {
    const CPProxyModel* view = site.getWorkbenchView();
    const QModelIndex wb = view ? view->indexByID(id) : QModelIndex();
    if (!wb.isValid())
        return QObject::tr("None");
    const CPFinalResultsParams params = site.finalResultsParams(wb);
    switch (params.rotation) {
    case MT_ROTATION_ANGLE:
        return QObject::tr("%1 degrees").arg(params.rotationAngle, 0, 'f', 1);
    case MT_ROTATION_STRIKE:
        return QObject::tr("Strike");
    default:
        return QObject::tr("None");
    }
}

QString robustText(const ProcmetaData& d) {
    if (!d.robustEnabled)
        return QObject::tr("Disabled");
    return QObject::tr("Enabled (type %1, threshold %2, maximum rejection %3)")
        .arg(d.robustTypeId)
        .arg(double(d.robustThreshold))
        .arg(double(d.robustMaxRejectionRatio));
}

// Insert text only as plain text: names come from users and files.
void addRow(QTextTable* table, int row, const QStringList& cells, const QTextCharFormat& format) {
    // Extra cells beyond the table's columns are dropped, and a short list leaves the remaining
    // cells empty.
    for (int c = 0; c < cells.size() && c < table->columns(); ++c)
        table->cellAt(row, c).firstCursorPosition().insertText(cells.at(c), format);
}

QTextTableFormat tableFormat() {
    QTextTableFormat f;
    f.setBorder(0.5);
    f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    f.setCellPadding(2);
    f.setCellSpacing(0);
    f.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    return f;
}

} // namespace

SiteReportGenerator::SiteReportGenerator(const SiteMap& sites, QString projectPath)
    : m_sites(sites), m_projectPath(std::move(projectPath)), m_cursor(&m_doc) {
    // The page size and margin set here are in the same units that contentWidth and pixelsFor work
    // in.
    m_doc.setPageSize(QSizeF(kPageWidth, kPageHeight));
    m_doc.setDocumentMargin(kMargin);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(8);
    m_doc.setDefaultFont(font);
}

SiteReportGenerator::~SiteReportGenerator() = default;

void SiteReportGenerator::setMapPreparation(std::function<void(Map&)> prepare) {
    mapPreparation() = std::move(prepare);
}

QSize SiteReportGenerator::pixelsFor(double width, double height) {
    // The page works in units of 1/72 inch, so each unit becomes kImageDpi/72 pixels; with a
    // kImageDpi of 144, a width of 100 would give 200 pixels.
    const double perUnit = kImageDpi / 72.0;
    return QSize(qRound(width * perUnit), qRound(height * perUnit));
}

void SiteReportGenerator::beginPage() {
    QTextBlockFormat block;
    // The document already starts with one empty block, so the first page reuses it. Every later
    // page opens a new block that forces a page break before it.
    if (!m_firstPage) {
        block.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        m_cursor.insertBlock(block, QTextCharFormat());
    } else {
        m_cursor.setBlockFormat(block);
    }
    m_firstPage = false;
}

void SiteReportGenerator::insertHeading(const QString& text) {
    QTextCharFormat format;
    format.setFontPointSize(13);
    format.setFontWeight(QFont::Bold);
    // The heading goes into the block that beginPage left, so it is the page's first line.
    m_cursor.insertText(text, format);
}

void SiteReportGenerator::insertLine(const QString& text) {
    // A new block with default formats keeps the heading's size and weight from carrying over into
    // the line.
    m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    m_cursor.insertText(text, QTextCharFormat());
}

void SiteReportGenerator::insertImage(const QImage& image, double width) {
    if (image.isNull())
        return;
    // The counter gives every image in this document its own resource name, so a later image never
    // replaces an earlier one.
    const QString name = QStringLiteral("report-image-%1.png").arg(++m_imageCount);
    m_doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(width);
    // Height follows the aspect ratio: a 400 by 300 image at width 480 is drawn 360 high. The null
    // check above rules out a zero width.
    format.setHeight(width * image.height() / image.width());
    m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    m_cursor.insertImage(format);
}

void SiteReportGenerator::addCoverPage() {
    beginPage();
    QTextCharFormat title;
    title.setFontPointSize(18);
    title.setFontWeight(QFont::Bold);
    m_cursor.insertText(QObject::tr("Orvanta MT Site Report"), title);
    QSettings settings;
    const QString fileBy = settings.value(QStringLiteral("ExportProcessSitesDlg/Export_FileBy")).toString();
    insertLine(QObject::tr("Project: %1").arg(QDir(m_projectPath).dirName()));
    insertLine(QObject::tr("Date: %1").arg(QDate::currentDate().toString(Qt::ISODate)));
    insertLine(QObject::tr("File By: %1").arg(fileBy));
    m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());

    // One header row plus one row for each workbench of each site.
    int rows = 1;
    for (auto it = m_sites.cbegin(); it != m_sites.cend(); ++it)
        rows += it.value().size();
    // Narrow type and fixed columns keep one line per workbench, so forty fit on the cover.
    QTextTableFormat format = tableFormat();
    format.setCellPadding(0);
    format.setColumnWidthConstraints(
        {QTextLength(QTextLength::PercentageLength, 17), QTextLength(QTextLength::PercentageLength, 14),
         QTextLength(QTextLength::PercentageLength, 23), QTextLength(QTextLength::PercentageLength, 23),
         QTextLength(QTextLength::PercentageLength, 23)});
    QTextTable* table = m_cursor.insertTable(rows, 5, format);
    QTextCharFormat cell;
    cell.setFontPointSize(7);
    QTextCharFormat head = cell;
    head.setFontWeight(QFont::Bold);
    addRow(table, 0,
           {QObject::tr("Site"), QObject::tr("Workbench"), QObject::tr("Start (UTC)"),
            QObject::tr("Stop (UTC)"), QObject::tr("Location")},
           head);
    int row = 1;
    for (auto it = m_sites.cbegin(); it != m_sites.cend(); ++it) {
        const MTProcessSite& site = *it.key();
        for (unsigned int id : it.value())
            addRow(table, row++,
                   {site.getSiteName(), workbenchName(site, id), utcText(site.getStartTime(Qt::UTC), false),
                    utcText(site.getStopTime(Qt::UTC), false), locationText(site.getLocation())},
                   cell);
    }
    // Moves the cursor out of the last table cell, so the next page's block goes after the table
    // and not inside it.
    m_cursor.movePosition(QTextCursor::End);
}

void SiteReportGenerator::addCalibrations() {
    // File name -> the site folders' copies, in order of first mention.
    QStringList names;
    QMap<QString, QStringList> paths;
    auto note = [&](const MTProcessSite& site, const QString& named) {
        // Only the file name counts: a stored name never leads out of the site folder.
        const QString name = QFileInfo(named).fileName();
        if (name.isEmpty())
            return;
        // A name gets its place in the list on first mention; later sites only add their own copy
        // of it, once.
        if (!paths.contains(name))
            names.append(name);
        const QString path = site.getPath(name);
        if (!paths[name].contains(path))
            paths[name].append(path);
    };
    for (auto it = m_sites.cbegin(); it != m_sites.cend(); ++it) {
        const ProcmetaData& data = it.key()->procmetaHandler().getData();
        for (auto ch = data.channels.cbegin(); ch != data.channels.cend(); ++ch) {
            const ProcessingComponents c = ch.key();
            // Sensor calibration files are taken only for the magnetic and remote channels, while
            // every channel contributes its receiver calibration file.
            if (c == Hx || c == Hy || c == Hz || c == Rx || c == Ry)
                note(*it.key(), ch.value().sensorCalFile);
            note(*it.key(), ch.value().receiverCalFile);
        }
    }
    // One page per distinct file name, even when several sites hold copies of it.
    for (const QString& name : names)
        addCalibrationPage(name, paths.value(name));
}

void SiteReportGenerator::addCalibrationPage(const QString& name, const QStringList& paths) {
    beginPage();
    insertHeading(QObject::tr("Calibration %1").arg(name));
    QImage image;
    // Each copy is tried in turn. A copy that is missing, unreadable, draws no graph or throws is
    // skipped, and the first that draws ends the search.
    for (const QString& path : paths) {
        if (!QFileInfo(path).isFile())
            continue;
        try {
            UniversalCalReader reader;
            if (!reader.readData(QDir::toNativeSeparators(path).toStdString(), true, true))
                continue;
            const bool sensor = isSensorCal(reader.calibrationType);
            CalibrationManPlot plot;
            plot.setup(sensor ? AmplitudeMvNt : NormalizedToOne, sensor ? 180.0 : 60.0);
            plot.plotTitle = name;
            const variant stamp = reader.value("Timestamp");
            // The timestamp is shown only when it is stored as an unsigned 32-bit count of
            // seconds, read as UTC.
            if (stamp.type == variant::UINT32)
                plot.plotDate =
                    QDateTime::fromSecsSinceEpoch(stamp.value.u32, Qt::UTC).toString("yyyy-MM-dd hh:mm");
            plot.parseCalibrationFile(&reader);
            if (plot.calPlot()->topRect->graphs.isEmpty())
                continue;
            const QSize size = pixelsFor(contentWidth(), contentWidth() * 0.8);
            // The pixmap is requested at the logical size divided by this scale and rendered with
            // the same scale, so the image comes out at the pixel size above.
            const double scale = kImageDpi / 96.0;
            image = plot.calPlot()
                        ->plot->toPixmap(qRound(size.width() / scale), qRound(size.height() / scale), scale)
                        .toImage();
            insertLine(sensor ? QObject::tr("Sensor calibration")
                              : QObject::tr("Receiver calibration, instrument %1")
                                    .arg(QString::fromStdString(reader.getInstSerial())));
            break;
        } catch (const std::exception& e) {
            qWarning() << "Report: calibration file" << path << "not read:" << e.what();
        }
    }
    // When no copy could be drawn, the page keeps only its heading and this line.
    if (image.isNull()) {
        insertLine(QObject::tr("Calibration file %1 could not be read").arg(name));
        return;
    }
    insertImage(image, contentWidth());
}

void SiteReportGenerator::addMapPage() {
    beginPage();
    insertHeading(QObject::tr("Site Map"));
    // The map needs a model bridge; one is installed only when none exists yet.
    if (!MapModelBridge::instance())
        SiteMapBridge::install();
    ProcSiteMap map;
    map.setProjectFolder(m_projectPath);
    // The shared preparation step, when one is set, runs before any site is added to the map.
    if (mapPreparation())
        mapPreparation()(map);
    for (auto it = m_sites.cbegin(); it != m_sites.cend(); ++it)
        map.addSite(QVariant::fromValue(it.key().staticCast<ProcessSite>()));
    // The map is drawn taller than it is wide, 1.2 times the text width.
    const double height = contentWidth() * 1.2;
    const QSize size = pixelsFor(contentWidth(), height);
    insertImage(VtMapRenderer(&map).render(size.width(), size.height()), contentWidth());
}

void SiteReportGenerator::addAllSitePages() {
    for (auto it = m_sites.cbegin(); it != m_sites.cend(); ++it)
        for (unsigned int id : it.value())
            addSitePage(it.key(), id);
}

void SiteReportGenerator::addSitePage(const QSharedPointer<MTProcessSite>& site, unsigned int id) {
    beginPage();
    insertHeading(site->getSiteName() + QStringLiteral(" \u2013 ") + workbenchName(*site, id));
    // Outputs are loaded before the container is read, so a site that has not loaded them yet
    // still gets its plot.
    site->loadOutputs();
    const auto& outputs = site->getOutputContainer();
    // A copy: the graphs point into it while the picture is drawn.
    SiteGraphData data = outputs.contains(id) ? SiteGraphData(outputs.value(id)) : SiteGraphData();
    // A workbench without outputs, or with no frequencies, gets a text line in place of the plot,
    // but its settings table still follows.
    if (data.frequencies.isEmpty()) {
        insertLine(QObject::tr("No results for this workbench"));
    } else {
        VtDblPlot plot(nullptr, false, true, FrequencyDescending, AmplitudeOhmM, Phase);
        plot.setTitle(site->getSiteName());
        plot.addMultiDblGraphs(data, OutputResistivity, VtScatterStyle(VtScatterStyle::ssSolidSquare, 5),
                               true);
        plot.zoomToFullView();
        const QSize size = pixelsFor(contentWidth(), contentWidth() * 0.85);
        const double scale = kImageDpi / 96.0;
        insertImage(
            plot.plot->toPixmap(qRound(size.width() / scale), qRound(size.height() / scale), scale).toImage(),
            contentWidth());
    }

    const ProcmetaData& d = site->procmetaHandler().getData();
    const QDateTime start = site->getStartTime(Qt::UTC);
    const QDateTime stop = site->getStopTime(Qt::UTC);
    // -1 stands for a span with either end missing and prints as "unknown".
    const qint64 duration = start.isValid() && stop.isValid() ? start.secsTo(stop) : -1;
    QList<QStringList> rows = {
        {QObject::tr("Site ID"), site->getUuid()},
        {QObject::tr("Processed span"), utcText(start) + QStringLiteral(" \u2013 ") + utcText(stop)},
        {QObject::tr("Duration"), durationText(duration)},
        {QObject::tr("Location"), locationText(site->getLocation())},
        {QObject::tr("Comb filter"), d.combFilterText},
        {QObject::tr("Robust processing"), robustText(d)},
        {QObject::tr("Rotation"), rotationText(*site, id)},
    };
    const QString errorBars = site->errorBarWarning();
    // The warning row is added only when the site reports a problem with its error bars.
    if (!errorBars.isEmpty())
        rows.append({QObject::tr("Warning"), errorBars});
    m_cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    QTextTable* table = m_cursor.insertTable(rows.size(), 2, tableFormat());
    QTextCharFormat head;
    head.setFontWeight(QFont::Bold);
    for (int r = 0; r < rows.size(); ++r) {
        table->cellAt(r, 0).firstCursorPosition().insertText(rows[r][0], head);
        table->cellAt(r, 1).firstCursorPosition().insertText(rows[r][1], QTextCharFormat());
    }
    // As on the cover, the cursor leaves the table so the next page starts after it.
    m_cursor.movePosition(QTextCursor::End);
}

bool SiteReportGenerator::save(const QString& path, bool pdf) {
    const QFileInfo target(path);
    // An empty path or a missing folder fails before anything is rendered.
    if (path.isEmpty() || !target.absoluteDir().exists())
        return false;
    QByteArray bytes;
    {
        // The inner block ends the writer and the buffer before the bytes are checked and saved.
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly))
            return false;
        if (pdf) {
            // The PDF engine of the printer, over memory, so the file is written whole or not at all.
            QPdfWriter writer(&buffer);
            writer.setCreator(QStringLiteral("Orvanta"));
            writer.setPageLayout(
                QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
            // The PDF resolution is twice the resolution the images were rendered at.
            writer.setResolution(int(kImageDpi * 2));
            m_doc.print(&writer);
        } else {
            QTextDocumentWriter writer(&buffer, "odf");
            if (!writer.write(&m_doc))
                return false;
        }
    }
    // Rendering that produced nothing also counts as failure, so no empty file is written.
    if (bytes.isEmpty())
        return false;
    try {
        // Write failures come back as exceptions and are turned into a false result with a logged
        // warning.
        WriterFile::save(target.absoluteFilePath(), bytes, kLocation);
    } catch (const std::exception& e) {
        qWarning() << "Report not written:" << e.what();
        return false;
    }
    return true;
}
