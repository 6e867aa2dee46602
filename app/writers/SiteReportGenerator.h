#pragma once

#include <QImage>
#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>

class Map;
class MTProcessSite;

// A printable report over processed MT sites and chosen workbenches: a cover page, one page per
// calibration file the sites name, a map of the sites and one page per site and workbench. Each
// section is sized to one A4 page. Saved as PDF or ODF.
class SiteReportGenerator {
public:
    using SiteMap = QMap<QSharedPointer<MTProcessSite>, QList<unsigned int>>;

    SiteReportGenerator(const SiteMap& sites, QString projectPath);
    ~SiteReportGenerator();
    SiteReportGenerator(const SiteReportGenerator&) = delete;
    SiteReportGenerator& operator=(const SiteReportGenerator&) = delete;

    void addCoverPage();
    void addCalibrations();
    void addMapPage();
    void addAllSitePages();

    // Writes the whole document (PDF when pdf is set, else ODF) to a temporary file beside the
    // target, which replaces the target only when complete. False when nothing was written;
    // an earlier file of that name then stays as it was.
    bool save(const QString& path, bool pdf);

    const QTextDocument& document() const { return m_doc; }

    // Called on the report's map before it is drawn (tests point the tile service elsewhere).
    static void setMapPreparation(std::function<void(Map&)> prepare);

    // A4 in document units (points) and the rendering density of pictures.
    static constexpr double kPageWidth = 595.0;
    static constexpr double kPageHeight = 842.0;
    static constexpr double kMargin = 36.0;
    static constexpr double kImageDpi = 150.0;

private:
    void beginPage();
    void insertHeading(const QString& text);
    void insertLine(const QString& text);
    // Adds the image as a resource and shows it at the given width in document units.
    void insertImage(const QImage& image, double width);
    void addCalibrationPage(const QString& name, const QStringList& paths);
    void addSitePage(const QSharedPointer<MTProcessSite>& site, unsigned int id);
    // Pixel size of a picture shown at the given size in document units.
    static QSize pixelsFor(double width, double height);
    static double contentWidth() { return kPageWidth - 2 * kMargin; }

    SiteMap m_sites;
    QString m_projectPath;
    QTextDocument m_doc;
    QTextCursor m_cursor;
    bool m_firstPage = true;
    int m_imageCount = 0;
};
