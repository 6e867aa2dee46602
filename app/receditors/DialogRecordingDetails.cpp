/*
 * Shows one recording's details page in a scroll area, titled with the recording's UniqueID. Size
 * and position are restored from QSettings when a size is stored and saved again on destruction.
 * The position is applied only when it lies on a screen. openStatusIndicatorPlotDialog takes plot
 * data from the page and shows it in a modal plotter.
 */
#include "receditors/DialogRecordingDetails.h"
#include "ui_DialogRecordingDetails.h"

#include "receditors/RecordingDetailsInfosMT.h"

#include "common/RecordingDataCol.h"
#include "common/ScreenFit.h"
#include "common/VeltropUtil.h"
#include "recordings/RecordingDetailsPlotter.h"
#include "recordings/RecordingProxyModel.h"

#include <QMessageBox>
#include <QSettings>
#include <QStyle>

namespace {
const char* const kGroup = "DialogRecDetails";
}

DialogRecordingDetails::DialogRecordingDetails(RecordingProxyModel* model, QPersistentModelIndex recording,
                                               LayoutMode mode, QWidget* parent)
    : QDialog(parent), ui(new Ui::DialogRecordingDetails), m_model(model), m_recording(std::move(recording)),
      m_mode(mode) {
    ui->setupUi(this);
    // setup builds the page and the scroll area's minimum width before loadSettings sizes and fits
    // the dialog.
    setup();
    loadSettings();
}

DialogRecordingDetails::~DialogRecordingDetails() {
    saveSettings();
    delete ui;
}

void DialogRecordingDetails::setup() {
    const QString id = m_recording.sibling(m_recording.row(), RecordingDataCol::UniqueID).data().toString();
    setWindowTitle(tr("Recording Details: ") + id);
    createInfosWidget();
    m_page->setEnabled(true);
}

void DialogRecordingDetails::createInfosWidget() {
    m_page = new RecordingDetailsInfosMT(m_model, m_recording, ui->scrollArea);
    ui->scrollArea->setWidget(m_page);
    ui->scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ui->scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The page scrolls up and down only: sideways its values would hide behind the dialog's
    // edge, so the dialog is at least as wide as the page's narrowest layout and a scroll bar.
    m_page->ensurePolished();
    const int bar = ui->scrollArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ui->scrollArea);
    ui->scrollArea->setMinimumWidth(m_page->minimumSizeHint().width() + 2 * ui->scrollArea->frameWidth() + bar);
}

void DialogRecordingDetails::loadSettings() {
    QSettings settings;
    settings.beginGroup(QLatin1String(kGroup));
    // Without a stored size the form's own size is kept, and fitIntoScreen still runs.
    if (settings.contains(QStringLiteral("size"))) {
        resize(settings.value(QStringLiteral("size")).toSize());
        const QPoint pos = settings.value(QStringLiteral("pos")).toPoint();
        // A point that fails the screen check leaves the window where Qt places it.
        if (VeltropUtil::pointExistsInScreenGeometry(pos))
            move(pos);
    }
    // The form's height, or a size kept from a larger screen, may not fit a laptop's screen: the
    // page scrolls, so Close stays on the screen.
    screenfit::fitIntoScreen(this);
}

void DialogRecordingDetails::saveSettings() {
    QSettings settings;
    settings.beginGroup(QLatin1String(kGroup));
    settings.setValue(QStringLiteral("size"), size());
    settings.setValue(QStringLiteral("pos"), pos());
}

void DialogRecordingDetails::openStatusIndicatorPlotDialog(RecordingDetailsDataTypes type, QStringList constellations) {
    // Missing frames, saturated frames and time series level are asked of the page per channel;
    // every other type is not.
    const bool perChannel = type == MissingFrames || type == SaturatedFrames || type == TimeSeriesLevel;
    RecordingDetailsPlotData data = m_page->getVariableForPlotting(type, perChannel);
    data.constellations = std::move(constellations);
    // Empty times show a warning and open no plotter.
    if (data.times.isEmpty()) {
        QMessageBox::warning(this, tr("No Data"), tr("Plot data is empty. Nothing to display."), QMessageBox::Ok);
        return;
    }
    // The plotter lives on the stack and exec blocks until it closes. It gets the tag currently
    // selected on the page.
    RecordingDetailsPlotter plotter(type, data, m_mode, m_page->getSelectedTag(), this);
    plotter.exec();
}
