#pragma once

#include <Qt>

// Item-data roles of the processed-data model beyond Qt's own; Qt::UserRole (256) is the raw
// value of a cell, in column 0 the row's key.
enum ProcessDataRole : int {
    NodeTypeRole = Qt::UserRole + 1,        // 257, ProcessDataNodeType
    ActiveWorkbenchRole = Qt::UserRole + 2, // 258, site rows: id of the current workbench
    SiteOpenRole = Qt::UserRole + 3,        // 259, bool: open in an editor
    WarningsRole = Qt::UserRole + 4,        // 260, WarningInfo
    EditableRole = Qt::UserRole + 5         // 261, bool
};

enum ProcessDataNodeType : int {
    RootNodeType = 0,
    MTSiteNodeType = 1,
    MTWorkbenchNodeType = 2,
    CSAMTSiteNodeType = 3,
    CSAMTWorkbenchNodeType = 4,
    TDEMSiteNodeType = 5,
    TDEMWorkbenchNodeType = 6,
    JEXSiteNodeType = 7,
    JEXWorkbenchNodeType = 8
};

// Columns of the site rows; a technique shows only its own (see ProcessDataProxyModel).
enum ProcessDataColumn : int {
    NameColumn = 0,
    ReferenceColumn = 1, // MT; under a site: workbench status
    FilterColumn = 2,    // MT; under an MT site: geophysical parameter
    SensorColumn = 3,
    RemoteColumn = 4,
    TipperColumn = 5,
    EChannelColumn = 6, // CSAMT
    HChannelColumn = 7,
    StationOffsetColumn = 8,
    DipoleLengthColumn = 9,
    TdemChannelColumn = 10, // TDEM
    JexRecordingColumn = 11,
    TxFrequencyColumn = 12,
    StartColumn = 13, // every technique
    StopColumn = 14,
    DurationColumn = 15,
    ProcessedColumn = 16,  // MT
    ConcreteSiteColumn = 17, // hidden: shared pointer of the site's own class
    SiteColumn = 18,         // hidden: QSharedPointer<ProcessSite>
    SiteColumnCount = 19
};
