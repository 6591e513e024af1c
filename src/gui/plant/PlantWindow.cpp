/*
 * Runs the window that scans a range of addresses, shows what it found in a table and on a map,
 * and starts work on the selected rows. A starting method sets job_ and jobStarted_, calls
 * setWorking(true) and hands the job to work_; its signals come back to applyChanges, showProgress
 * and finishJob, and the last of these makes the window idle again. Table and map share model_,
 * the table through filter_. The selection lives in the table alone, and the map is told of it. A
 * report runs beside all this on a thread of its own, with copies of the data.
 */
#include "gui/plant/PlantWindow.h"

#include "appsettings/PlantWindowSettings.h"
#include "common/AtomicFile.h"
#include "common/Ipv4Text.h"
#include "common/Paths.h"
#include "common/TerminalText.h"
#include "devicelink/UpdaterCall.h"
#include "fleet/PlantPlan.h"
#include "fleet/PullWork.h"
#include "fleet/RecordedWrites.h"
#include "fleet/RolloutWork.h"
#include "gui/Look.h"
#include "gui/Prompts.h"
#include "gui/plant/PlantFilterModel.h"
#include "gui/plant/PlantMapLegend.h"
#include "gui/plant/PlantMapView.h"
#include "gui/plant/PlantRestore.h"
#include "gui/plant/PlantRolloutChoices.h"
#include "gui/plant/PlantStateLook.h"
#include "gui/plant/PlantTableModel.h"
#include "localisation/TextIds.h"
#include "plant/AddressRange.h"
#include "plant/ConfigurationNames.h"
#include "plant/ConverterImage.h"
#include "plant/PlanChecks.h"
#include "plant/ScanCsv.h"
#include "platform/ListSeparator.h"
#include "report/JournalHistory.h"
#include "report/ReportFiles.h"
#include "report/ReportGathering.h"
#include "session/ProgramState.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace velmarix::gui {

namespace {

// The differing settings go before the reason: audit.reason is shown only when there is no
// difference to list.
QString auditDetail(const fleet::ConverterAudit& audit, const LangStrings& texts) {
    const QStringList lines = fleet::differenceLines(audit, texts);
    return lines.isEmpty() ? audit.reason : lines.join(QStringLiteral("; "));
}

QPushButton* button(QWidget* parent, const char* name) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QCheckBox* checkBox(QWidget* parent, const char* name, bool checked) {
    auto* box = new QCheckBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    return box;
}

} // namespace

// The model takes the texts of `state`, and the window reads its folders throughout, so `state`
// and `prompts` have to outlive the window. layOut goes first because the lines after it work on
// the widgets it makes, and Set_Lang follows because those widgets are built without their words.
PlantWindow::PlantWindow(ProgramState& state, Prompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window), state_(state), prompts_(prompts),
      model_(std::make_unique<PlantTableModel>(state.Lang_Strings)),
      remembered_(readPlantWindowSettings(state.Dir_Data)) {
    setObjectName(QStringLiteral("PlantWindow"));
    layOut();
    connect(&work_, &PlantWork::changes, this, &PlantWindow::applyChanges);
    connect(&work_, &PlantWork::progress, this, &PlantWindow::showProgress);
    connect(&work_, &PlantWork::finished, this, &PlantWindow::finishJob);
    resize(remembered_.width, remembered_.height);
    E_Range->setText(remembered_.range);
    Set_Lang();
    setWorking(false);
    E_Range->setFocus(); // the window opens ready to take a range and Enter
}

PlantWindow::~PlantWindow() = default;

void PlantWindow::layOut() {
    look::applyWindowLook(this);
    auto* top = new QVBoxLayout(this);
    L_SW_Desc = new QLabel(this);
    L_SW_Desc->setObjectName(QStringLiteral("L_SW_Desc"));
    L_SW_Desc->setFont(look::boldFont());
    L_SW_Desc->setTextFormat(Qt::PlainText);
    top->addWidget(L_SW_Desc);

    auto* find = new QHBoxLayout;
    L_Range = new QLabel(this);
    L_Range->setTextFormat(Qt::PlainText);
    E_Range = new QLineEdit(this);
    E_Range->setObjectName(QStringLiteral("E_Range"));
    E_Range->setMaxLength(64);
    E_Range->setPlaceholderText(QStringLiteral("10.0.0.0/24"));
    L_Range->setBuddy(E_Range);
    Btn_Scan = button(this, "Btn_Scan");
    Btn_Stop = button(this, "Btn_Stop");
    PB_Progress = new QProgressBar(this);
    PB_Progress->setObjectName(QStringLiteral("PB_Progress"));
    // The words of the progress stand in L_Progress beside the bar.
    PB_Progress->setTextVisible(false);
    L_Progress = new QLabel(this);
    L_Progress->setObjectName(QStringLiteral("L_Progress"));
    L_Progress->setTextFormat(Qt::PlainText);
    L_Progress->setMinimumWidth(260);
    find->addWidget(L_Range);
    find->addWidget(E_Range, 1);
    find->addWidget(Btn_Scan);
    find->addWidget(Btn_Stop);
    find->addWidget(PB_Progress, 1);
    find->addWidget(L_Progress);
    top->addLayout(find);

    auto* filters = new QHBoxLayout;
    CB_State = new QComboBox(this);
    CB_State->setObjectName(QStringLiteral("CB_State"));
    E_Search = new QLineEdit(this);
    E_Search->setObjectName(QStringLiteral("E_Search"));
    E_Search->setClearButtonEnabled(true);
    CB_Silent = checkBox(this, "CB_Silent", false);
    filters->addWidget(CB_State);
    filters->addWidget(E_Search, 1);
    filters->addWidget(CB_Silent);
    top->addLayout(filters);

    auto* splitter = new QSplitter(this);
    filter_ = new PlantFilterModel(this);
    // The table sees the rows through the filter, so an index taken from Grid_Plant must go
    // through mapToSource before model_ is asked, and one made from model_ through mapFromSource
    // before the table is.
    filter_->setSourceModel(model_.get());
    Grid_Plant = new QTableView(splitter);
    Grid_Plant->setObjectName(QStringLiteral("Grid_Plant"));
    Grid_Plant->setModel(filter_);
    Grid_Plant->setSortingEnabled(true);
    Grid_Plant->sortByColumn(PlantTableModel::Address, Qt::AscendingOrder);
    Grid_Plant->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid_Plant->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Grid_Plant->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid_Plant->verticalHeader()->hide();
    Grid_Plant->verticalHeader()->setDefaultSectionSize(Grid_Plant->fontMetrics().height() + 8);
    Grid_Plant->horizontalHeader()->setStretchLastSection(true);
    Grid_Plant->setWordWrap(false);
    Grid_Plant->setTabKeyNavigation(false); // Tab goes on to the actions; arrows move in it
    auto* mapSide = new QWidget(splitter);  // the map, and its legend under it
    auto* mapColumn = new QVBoxLayout(mapSide);
    mapColumn->setContentsMargins(0, 0, 0, 0);
    Scroll_Map = new QScrollArea(mapSide);
    Scroll_Map->setObjectName(QStringLiteral("Scroll_Map"));
    // The map is given the model and not the filter, so an address can be picked here whose row
    // the table hides; selectAddress deals with that.
    Map_Plant = new PlantMapView(*model_, Scroll_Map);
    Map_Plant->setObjectName(QStringLiteral("Map_Plant"));
    Scroll_Map->setWidget(Map_Plant);
    Scroll_Map->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the horizontal bar switched off, whatever does not fit could not be scrolled to. The
    // width therefore counts the map, a vertical bar and both frame edges: a hint of 400, a bar of
    // 16 and a frame of 1 make 400 + 16 + 2 + 4 = 422.
    Scroll_Map->setMinimumWidth(Map_Plant->sizeHint().width() +
                                Scroll_Map->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                                2 * Scroll_Map->frameWidth() + 4);
    Scroll_Map->setFocusPolicy(Qt::NoFocus);
    splitter->addWidget(Grid_Plant);
    Legend_Plant = new PlantMapLegend(state_.Lang_Strings, mapSide);
    Legend_Plant->setObjectName(QStringLiteral("Legend_Plant"));
    mapColumn->addWidget(Scroll_Map, 1);
    mapColumn->addWidget(Legend_Plant);
    splitter->addWidget(mapSide);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    // The splitter scales these numbers to the width it really has. 4000 is far more than the
    // table usually gets, so the map side starts at about its minimum and the table takes the
    // rest.
    splitter->setSizes({4000, Scroll_Map->minimumWidth()});
    top->addWidget(splitter, 1);

    auto* act = new QHBoxLayout;
    Btn_Pull = button(this, "Btn_Pull");
    Btn_Audit = button(this, "Btn_Audit");
    Btn_Update = button(this, "Btn_Update");
    Btn_Commission = button(this, "Btn_Commission");
    Btn_Export = button(this, "Btn_Export");
    Btn_Report = button(this, "Btn_Report");
    // All four boxes start ticked: unless the user unticks one, an update sends both firmware and
    // project and reads both back.
    CB_Firmware = checkBox(this, "CB_Firmware", true);
    CB_ReadFirmware = checkBox(this, "CB_ReadFirmware", true);
    CB_Project = checkBox(this, "CB_Project", true);
    CB_ReadProject = checkBox(this, "CB_ReadProject", true);
    Choices_Rollout = new PlantRolloutChoices(this);
    act->addWidget(Btn_Pull);
    act->addWidget(Btn_Audit);
    act->addWidget(Btn_Update);
    act->addWidget(Btn_Commission);
    act->addWidget(CB_Firmware);
    act->addWidget(CB_ReadFirmware);
    act->addWidget(CB_Project);
    act->addWidget(CB_ReadProject);
    // The restore asks for its converter through this function, which gives an address only when
    // exactly one row is selected.
    restore_ = new PlantRestore(state_, prompts_, this, [this]() -> std::optional<std::uint32_t> {
        const std::vector<std::uint32_t> selected = selectedAddresses();
        return selected.size() == 1 ? std::optional(selected.front()) : std::nullopt;
    });
    connect(restore_, &PlantRestore::busyChanged, this, &PlantWindow::enableActions);
    connect(restore_, &PlantRestore::restoreEnded, this,
            [this](std::uint32_t address, bool putBack, const QByteArray& image, int state,
                   const QString& reason, bool stale) {
                const PlantRow* row = model_->rowOf(address);
                if (!row || (!putBack && state == int(PlantState::NotStarted)))
                    return; // nothing was sent
                // A copy is changed and handed back through apply: rowOf gives a const row, and
                // the views learn of a change only by the model's signals.
                PlantRow r = *row;
                r.state = static_cast<PlantState>(state);
                r.detail = reason;
                // With either flag the row takes the image handed over, and setImage decodes its
                // report anew, or drops it when the image is empty. Otherwise the row keeps the
                // image it had.
                if (putBack || stale)
                    r.setImage(image);
                model_->apply({r});
            });
    act->addWidget(restore_->button());
    act->addStretch(1);
    act->addWidget(Btn_Export);
    act->addWidget(Btn_Report);
    top->addLayout(act);
    top->addWidget(Choices_Rollout, 0, Qt::AlignLeft); // a row of its own: the window stays narrow

    connect(Btn_Scan, &QPushButton::clicked, this, &PlantWindow::scan);
    connect(E_Range, &QLineEdit::returnPressed, this, &PlantWindow::scan);
    connect(Btn_Stop, &QPushButton::clicked, this, &PlantWindow::stop);
    connect(Btn_Pull, &QPushButton::clicked, this, &PlantWindow::pullSelected);
    connect(Btn_Audit, &QPushButton::clicked, this, &PlantWindow::auditSelected);
    connect(Btn_Update, &QPushButton::clicked, this, &PlantWindow::updateSelected);
    connect(Btn_Commission, &QPushButton::clicked, this, &PlantWindow::commissionSelected);
    connect(Btn_Export, &QPushButton::clicked, this, &PlantWindow::exportTable);
    connect(Btn_Report, &QPushButton::clicked, this, &PlantWindow::reportPlant);
    connect(CB_Silent, &QCheckBox::toggled, filter_, &PlantFilterModel::setShowSilent);
    connect(E_Search, &QLineEdit::textChanged, filter_, &PlantFilterModel::setSearch);
    // Entry 0 is "All states" and sets no filter, as does -1, the index of an empty box. The
    // states follow from entry 1, so entry 3 is windowStates()[2].
    connect(CB_State, &QComboBox::currentIndexChanged, this, [this](int index) {
        filter_->setState(index <= 0 ? std::nullopt : std::optional(windowStates()[index - 1]));
    });
    // Must come after setModel, which gives the table a new selection model; a connection made
    // earlier would listen to the old one.
    connect(Grid_Plant->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PlantWindow::followSelection);
    connect(Grid_Plant, &QTableView::activated, this, &PlantWindow::showDetail);
    connect(Map_Plant, &PlantMapView::addressActivated, this,
            [this](std::uint32_t address, Qt::KeyboardModifiers modifiers) {
                selectAddress(address, modifiers & Qt::ControlModifier);
            });
    // Each control is tied to the one before it, so the list reads as the path of the Tab key.
    // restore_ has to exist by now, as its button is part of the path.
    QWidget* const order[] = {
        E_Range,         Btn_Scan,   Btn_Stop,       CB_State,           E_Search,   CB_Silent,
        Grid_Plant,      Map_Plant,  Btn_Pull,       Btn_Audit,          Btn_Update, CB_Firmware,
        CB_ReadFirmware, CB_Project, CB_ReadProject, restore_->button(), Btn_Export};
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// Can run again at any time: it replaces the words and leaves rows, typed text, ticks and the
// chosen state as they are.
void PlantWindow::Set_Lang() {
    const LangStrings& t = state_.Lang_Strings;
    setWindowTitle(QStringLiteral("Velmarix KT40853 - ") + t.text(text::PlantCaption));
    L_SW_Desc->setText(t.text(text::PlantTitle));
    L_Range->setText(t.text(text::PlantRange));
    Btn_Scan->setText(t.text(text::PlantScan));
    Btn_Stop->setText(t.text(text::PlantStop));
    CB_Silent->setText(t.text(text::PlantShowSilent));
    E_Search->setPlaceholderText(t.text(text::PlantSearch));
    Btn_Pull->setText(t.text(text::PlantPull));
    Btn_Audit->setText(t.text(text::PlantAudit));
    Btn_Update->setText(t.text(text::PlantUpdate));
    Btn_Commission->setText(t.text(text::PlantCommissionButton));
    Btn_Export->setText(t.text(text::PlantExport));
    Btn_Report->setText(t.text(text::ReportButton));
    CB_Firmware->setText(t.text(text::PlantSendFirmware));
    CB_ReadFirmware->setText(t.text(text::PlantReadFirmware));
    CB_Project->setText(t.text(text::PlantSendProject));
    CB_ReadProject->setText(t.text(text::PlantReadProject));
    restore_->setLang();
    Choices_Rollout->setTexts(t);
    // On the first call the box is still empty and its index is -1, which becomes 0, "All states".
    const int chosen = std::max(CB_State->currentIndex(), 0);
    {
        // Clearing and refilling the box would send currentIndexChanged and reset the filter on
        // the way. The entries come back in the same order, so the old index still names the same
        // state and the filter need not be told.
        const QSignalBlocker quiet(CB_State);
        CB_State->clear();
        CB_State->addItem(t.text(text::PlantAllStates));
        for (const PlantState s : windowStates()) // after "All states"
            CB_State->addItem(stateWord(s, t));
        CB_State->setCurrentIndex(chosen);
    }
    // What a screen reader says of each control.
    E_Range->setAccessibleName(t.text(text::PlantRange));
    CB_State->setAccessibleName(t.text(text::PlantColumnState));
    E_Search->setAccessibleName(t.text(text::PlantSearch));
    Grid_Plant->setAccessibleName(t.text(text::PlantTable));
    Map_Plant->setAccessibleName(t.text(text::PlantMap));
    PB_Progress->setAccessibleName(L_Progress->text());
    model_->languageChanged();
    Legend_Plant->updateGeometry();
    Legend_Plant->update();
    // Headers whole in every language, from the first showing on.
    Grid_Plant->resizeColumnsToContents();
}

// Switches the window between idle and working. working_ is set before enableActions is called,
// because that method reads it.
void PlantWindow::setWorking(bool working) {
    working_ = working;
    Btn_Scan->setEnabled(!working);
    E_Range->setEnabled(!working);
    Btn_Stop->setEnabled(working);
    enableActions();
}

// Works out each button afresh from the selection, working_, the restore's busy state and
// reporting_, so it has to be called after a change to any of them. The report button hangs on
// reporting_ alone and therefore stays usable during a scan.
void PlantWindow::enableActions() {
    const std::vector<std::uint32_t> selected = selectedAddresses();
    const PlantRow* only = selected.size() == 1 ? model_->rowOf(selected.front()) : nullptr;
    const bool idle = !working_ && !restore_->busy();
    // Only a row that holds an image can be pulled: pullSelected takes the proposed name from the
    // report decoded from it.
    Btn_Pull->setEnabled(idle && only && !only->image().isEmpty());
    Btn_Audit->setEnabled(idle && !selected.empty());
    Btn_Update->setEnabled(idle && !selected.empty());
    Btn_Commission->setEnabled(idle && only && only->state == PlantState::New);
    restore_->button()->setEnabled(idle && only);
    Btn_Report->setEnabled(!reporting_);
}

void PlantWindow::scan() {
    if (work_.busy())
        return;
    // Parsed before anything is cleared, so a range that is refused leaves the rows of the last
    // scan standing.
    const Result<std::vector<std::uint32_t>> range = parseAddressRange(E_Range->text().trimmed());
    if (!range.ok()) {
        prompts_.error(this, state_.Lang_Strings.text(text::PlantRangeRefused).arg(range.error()));
        return;
    }
    const std::vector<std::uint32_t>& addresses = range.value();
    // Read before the scan starts, because applyChanges matches each probed address against this
    // list.
    configurations_ = workstationConfigurations(state_.Dir_Projects);
    model_->clear();
    Map_Plant->setRange(addresses);
    Map_Plant->setSelected({});
    // Only an accepted range is remembered. exportTable and reportPlant take the range from here,
    // so they name the one that was scanned even if the field has been edited since.
    remembered_.range = E_Range->text().trimmed();
    remember();
    // Set before work_ starts: progressText and finishJob choose their words and steps by job_,
    // and showProgress reckons the time left from jobStarted_.
    job_ = Job::Scan;
    jobStarted_ = QDateTime::currentMSecsSinceEpoch();
    setWorking(true);
    work_.scan(addresses);
}

void PlantWindow::remember() {
    const Status saved = savePlantWindowSettings(state_.Dir_Data, remembered_);
    // Told once: a full disk need not interrupt every scan, but it is not kept quiet either.
    if (!saved.ok() && !toldSettingsFailure_) {
        toldSettingsFailure_ = true;
        prompts_.error(this, messageOf(saved, state_.Lang_Strings));
    }
}

// Only asks the work to stop. The window stays in its working state until finishJob runs, and
// showProgress leaves this text alone meanwhile.
void PlantWindow::stop() {
    if (!work_.busy())
        return;
    work_.stop();
    L_Progress->setText(state_.Lang_Strings.text(text::PlantStopping));
}

// Goes by address and not by the table's sorting, so jobs get their converters in address order
// however the table is sorted.
std::vector<std::uint32_t> PlantWindow::selectedAddresses() const {
    std::vector<std::uint32_t> addresses;
    for (const QModelIndex& index : Grid_Plant->selectionModel()->selectedRows())
        if (const PlantRow* row = model_->rowAt(filter_->mapToSource(index).row()))
            addresses.push_back(row->address);
    std::sort(addresses.begin(), addresses.end());
    return addresses;
}

// Takes a pick on the map over to the table, whose selectionChanged then brings it back to the map
// through followSelection. An address without a row is ignored.
void PlantWindow::selectAddress(std::uint32_t address, bool add) {
    const PlantRow* row = model_->rowOf(address);
    if (!row)
        return;
    // rowOf points into the model's vector, so the distance from its start is the row number: the
    // third row gives 2.
    const int sourceRow = static_cast<int>(row - model_->rows().data());
    QModelIndex index = filter_->mapFromSource(model_->index(sourceRow, 0));
    if (!index.isValid() && row->state == PlantState::Silent) {
        CB_Silent->setChecked(true); // a silent cell picked on the map shows its row
        index = filter_->mapFromSource(model_->index(sourceRow, 0));
    }
    // Still hidden, by the state filter or the search for example: those are left as the user set
    // them, and nothing is selected.
    if (!index.isValid())
        return;
    // With `add`, a second pick of the same address takes it out of the selection again; without
    // it, the pick replaces the whole selection.
    Grid_Plant->selectionModel()->select(
        index, (add ? QItemSelectionModel::Toggle : QItemSelectionModel::ClearAndSelect) |
                   QItemSelectionModel::Rows);
    // Makes the picked row the current one, so the arrow keys go on from it. NoUpdate keeps this
    // from changing the selection just made.
    Grid_Plant->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    Grid_Plant->scrollTo(index);
}

void PlantWindow::followSelection() {
    const std::vector<std::uint32_t> addresses = selectedAddresses();
    Map_Plant->setSelected(QSet<std::uint32_t>(addresses.begin(), addresses.end()));
    enableActions();
}

// The pointers lead into the model's vector and hold only until rows are added or cleared. An
// empty selection is told to the user here, so callers can simply return when they get no rows.
std::vector<const PlantRow*> PlantWindow::selectedRowsOrSay() {
    std::vector<const PlantRow*> rows;
    for (const std::uint32_t address : selectedAddresses())
        rows.push_back(model_->rowOf(address));
    if (rows.empty())
        prompts_.information(this, state_.Lang_Strings.text(text::PlantSelectFirst));
    return rows;
}

// Folds a batch of changes into whole rows and gives them to the model in one apply. Each change
// starts from the newest version of its row: the one already in this batch, else the model's, else
// a blank one. Were the model's row taken for a second change, the first would be lost.
void PlantWindow::applyChanges(const QList<RowChange>& changes) {
    const LangStrings& t = state_.Lang_Strings;
    QList<PlantRow> rows;
    QHash<std::uint32_t, qsizetype> at; // a batch may hold several changes of one row
    for (const RowChange& change : changes) {
        PlantRow row;
        if (const auto found = at.constFind(change.address); found != at.constEnd())
            row = rows[*found];
        else if (const PlantRow* existing = model_->rowOf(change.address))
            row = *existing;
        row.address = change.address;
        if (change.probe) {
            const PlantState state = fleet::stateOf(change.probe->kind);
            // Stopped before it was looked at: no row. Not looked at for a reason of this
            // machine's (no socket, no echo request): a row that says so.
            if (state == PlantState::NotLookedAt && change.probe->reason.isEmpty())
                continue;
            row.state = state;
            row.detail = change.probe->reason;
            // An address that is no converter now loses the image of an earlier look, and with it
            // the report and the cells filled from it.
            row.setImage(state == PlantState::Converter ? change.probe->image : QByteArray());
            // configurationOf goes by the row's state and report, so both must be up to date
            // before it is asked.
            const std::optional<WorkstationConfiguration> match = configurationOf(row);
            row.configurationDir = match ? match->projectDir : QString();
        }
        if (change.audit) {
            row.state = change.audit->state;
            row.detail = auditDetail(*change.audit, t);
        }
        // The state itself is left alone during an update; the table shows the percentage in its
        // place for as long as there is one. A change without a step keeps the last detail.
        if (change.percent) {
            row.percent = change.percent;
            if (!change.step.isEmpty())
                row.detail = change.step;
        }
        if (change.outcome) {
            // Without this the State cell would go on showing a percentage in place of the
            // outcome.
            row.percent.reset();
            row.state = change.outcome->state;
            row.detail = change.outcome->reason;
            // The row shows what the converter holds now, and nothing it may no longer hold.
            using Image = fleet::ConverterOutcome::Image;
            if (change.outcome->image == Image::Known)
                row.setImage(change.outcome->imageHeld);
            else if (change.outcome->image == Image::Unknown)
                row.setImage({});
        }
        // `at` maps an address to its place in `rows`, so each address stands there once, which
        // the model's apply needs for addresses that are new to it.
        if (const auto found = at.constFind(change.address); found != at.constEnd()) {
            rows[*found] = row;
        } else {
            at.insert(change.address, rows.size());
            rows << row;
        }
    }
    model_->apply(rows);
    enableActions(); // a selected row may have become a converter, or stopped being one
}

void PlantWindow::showProgress(int done, int total) {
    // A maximum of 0 would turn the bar into Qt's endless busy display, so an empty job counts as
    // 1.
    PB_Progress->setMaximum(std::max(total, 1));
    PB_Progress->setValue(done);
    if (work_.stopping())
        return; // "Stopping" stands until the work has ended
    QString text = progressText(done, total);
    const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - jobStarted_;
    // The average time of an item so far, times the items left, rounded up to whole seconds by the
    // 999. With 10 of 50 done after 20,000 ms this is 20,000 * 40 / 10 = 80,000 ms, so 80 s;
    // 80,001 ms would show 81. Asking for done > 0 also keeps the division from 0.
    if (done > 0 && done < total)
        text += QStringLiteral(", ") + state_.Lang_Strings.text(text::PlantTimeLeft)
                                           .arg((elapsed * (total - done) / done + 999) / 1000);
    L_Progress->setText(text);
    PB_Progress->setAccessibleName(text);
}

// Counts over all rows of the window and not just those of the job, so a converter that failed in
// an earlier job and is not part of this one still counts as failed. Each comparison adds 0 or 1.
QString PlantWindow::progressText(int done, int total) const {
    const LangStrings& t = state_.Lang_Strings;
    int found = 0;
    int failed = 0;
    for (const PlantRow& row : model_->rows()) {
        found += row.state == PlantState::Converter;
        failed += row.state == PlantState::Failed;
    }
    return job_ == Job::Scan ? t.text(text::PlantProgress).arg(done).arg(total).arg(found)
                             : t.text(text::PlantWorkDone).arg(done).arg(total).arg(failed);
}

void PlantWindow::finishJob() {
    // Done while job_ still names the job, because progressText picks its wording by it. With 30
    // of 254 done, the added part speaks of 224 out of 254.
    if (work_.stopping()) {
        // What was done and what was not, in place of "Stopping".
        const int done = PB_Progress->value();
        const int total = PB_Progress->maximum();
        const QString text =
            progressText(done, total) + QStringLiteral("; ") +
            state_.Lang_Strings.text(text::PlantStopped).arg(total - done).arg(total);
        L_Progress->setText(text);
        PB_Progress->setAccessibleName(text);
    }
    // job_ is cleared at once, and the steps below go by the copy.
    const Job ended = std::exchange(job_, Job::None);
    const PlantWork::End end = work_.takeEnd();
    if (ended == Job::Update) {
        // Gives up the rollout lock that updatePicks took. This comes before the prompts below, so
        // the lock is not held while a message waits for its answer.
        updateLock_.reset();
        // Nothing is said to be done that was not: the rows say "updated", this says of what.
        if (!end.firmwareSkipped.isEmpty())
            L_Progress->setText(
                L_Progress->text() + QStringLiteral("; ") +
                state_.Lang_Strings.text(text::PlantFirmwareSkipped).arg(end.firmwareSkipped));
    }
    if (ended == Job::Pull && end.status.ok()) {
        refreshConfigurations(); // the row now has its configuration
        prompts_.information(
            this,
            state_.Lang_Strings.text(text::PlantPulled).arg(pullName_, dottedText(pullAddress_)));
    }
    if (!end.status.ok())
        prompts_.error(this, messageOf(end.status, state_.Lang_Strings));
    Grid_Plant->resizeColumnsToContents();
    // Comes after the messages, so the actions stay off until they have been answered.
    // workFinished goes out last, when the window is idle again.
    setWorking(false);
    emit workFinished();
}

void PlantWindow::pullSelected() {
    if (work_.busy())
        return;
    const std::vector<const PlantRow*> rows = selectedRowsOrSay();
    if (rows.empty())
        return;
    const LangStrings& t = state_.Lang_Strings;
    // The same condition as enableActions has for the button, checked again here for calls that do
    // not come through it.
    if (rows.size() != 1 || rows.front()->image().isEmpty()) {
        prompts_.information(this, t.text(text::PlantOneToPull));
        return;
    }
    const PlantRow& row = *rows.front();
    // report() can be dereferenced because the image is not empty: setImage sets the two together.
    const QString proposed =
        configurationNamesFor({FoundConverter{row.report()->stationName, row.address}}).front();
    const std::optional<QString> name = prompts_.text(this, t.text(text::PlantPullName), proposed);
    if (!name)
        return;
    // A name that is refused ends the pull before any folder is made or the window set to work.
    if (const Status named = fleet::checkPullName(state_.Dir_Projects, *name, false); !named.ok())
        return prompts_.error(this, messageOf(named, t));
    state_.createWorkingFolders();
    // Kept in members because the message that names them is worded in finishJob, long after this
    // method has returned.
    pullName_ = *name;
    job_ = Job::Pull;
    pullAddress_ = row.address;
    jobStarted_ = QDateTime::currentMSecsSinceEpoch();
    setWorking(true);
    work_.pull(row.address, joinPath(state_.Dir_Projects, *name), state_.Dir_Data,
               state_.Lang_Strings);
}

// Looks for the row's configuration by the address it was found at and, when its image was
// decoded, by the IP address written in that image. A silent address gets none.
std::optional<WorkstationConfiguration> PlantWindow::configurationOf(const PlantRow& row) const {
    if (row.state == PlantState::Silent)
        return std::nullopt;
    const std::optional<std::uint32_t> configured =
        row.report() ? std::optional(octetsValue(row.report()->ipAddress)) : std::nullopt;
    return matchingConfiguration(configurations_, row.address, configured);
}

// Reads the configuration folders again and gives the model only the rows whose configuration has
// another name now. When nothing changed the list is empty, and apply returns without a signal.
void PlantWindow::refreshConfigurations() {
    configurations_ = workstationConfigurations(state_.Dir_Projects);
    QList<PlantRow> changed;
    for (const PlantRow& row : model_->rows()) {
        const std::optional<WorkstationConfiguration> match = configurationOf(row);
        const QString name = match ? match->name : QString();
        if (name == row.configuration())
            continue;
        // Changed copies are gathered and applied after the loop, because apply writes to the very
        // vector the loop walks.
        PlantRow now = row;
        now.configurationDir = match ? match->projectDir : QString();
        changed << now;
    }
    model_->apply(changed);
}

// Splits the selection: rows with a configuration become targets, the others get the reason in
// their Detail cell and are left out, so a mixed selection still goes ahead with the rest. An
// empty result needs no further message from the caller.
QList<fleet::PlantTarget> PlantWindow::targetsOfSelectedRows() {
    // Configurations made since the scan (a pull, the main window) count.
    refreshConfigurations();
    QList<fleet::PlantTarget> targets;
    QList<PlantRow> without;
    // These rows point into the model, so they are fetched after the refresh, and the model is
    // changed again only once the loop is over.
    for (const PlantRow* row : selectedRowsOrSay()) {
        if (!row->configurationDir.isEmpty()) {
            targets.append({0, row->configuration(), row->configurationDir, row->address, {}});
            continue;
        }
        PlantRow told = *row;
        told.detail = state_.Lang_Strings.text(text::PlantNoConfiguration);
        without << told;
    }
    model_->apply(without);
    return targets;
}

void PlantWindow::auditSelected() {
    if (work_.busy())
        return;
    const QList<fleet::PlantTarget> targets = targetsOfSelectedRows();
    // The user already knows why: either nothing was selected, or the rows now say that they have
    // no configuration.
    if (targets.isEmpty())
        return;
    job_ = Job::Audit;
    jobStarted_ = QDateTime::currentMSecsSinceEpoch();
    setWorking(true);
    work_.audit(targets);
}

UpdateOptions PlantWindow::chosenOptions() const {
    UpdateOptions options;
    options.firmware = CB_Firmware->isChecked();
    options.readFirmware = CB_ReadFirmware->isChecked();
    options.project = CB_Project->isChecked();
    options.readProject = CB_ReadProject->isChecked();
    return options;
}

// Turns the selected rows into picks and leaves the checks and the start to updatePicks. The
// number in the question counts only rows that have a configuration: of five selected rows with
// two lacking one, it asks about 3.
void PlantWindow::updateSelected() {
    if (work_.busy())
        return;
    const LangStrings& t = state_.Lang_Strings;
    // Asked before anything else; the worker asks again once it knows whether MASTER/ holds a
    // firmware.
    if (const Status sends = fleet::somethingToSend(chosenOptions()); !sends.ok())
        return prompts_.error(this, messageOf(sends, t));
    QList<fleet::PlantPick> picks;
    for (const fleet::PlantTarget& target : targetsOfSelectedRows())
        picks.append({target.name, target.address});
    if (picks.isEmpty())
        return;
    updatePicks(picks, picks.size() == 1 ? t.text(text::PlantUpdateOneQuestion)
                                         : t.text(text::PlantUpdateQuestion).arg(picks.size()));
}

// Goes through options, plan, stages and the question in that order, and only then takes the lock
// and starts the work. Every refusal or "no" returns before the lock is held and before a row is
// changed.
void PlantWindow::updatePicks(const QList<fleet::PlantPick>& picks, const QString& question) {
    if (work_.busy())
        return;
    const LangStrings& t = state_.Lang_Strings;
    fleet::RolloutSettings settings;
    settings.options = chosenOptions();
    if (const Status sends = fleet::somethingToSend(settings.options); !sends.ok())
        return prompts_.error(this, messageOf(sends, t));
    // As rollout checks its plan: one configuration for two converters would give both one IP,
    // and one not fit to be sent is not sent either.
    PlanCheckOptions checks;
    checks.lastGsd = fleet::lastGsdLookup(state_.Dir_Data);
    // Made first without any allowance, so that shared station names and changed byte counts come
    // up as problems to ask about.
    fleet::PlantPlan plan = fleet::planFromPicks(picks, state_.Dir_Projects, t, true, checks);
    if (fleet::onlyProblemsToLetPass(plan)) {
        // What rollout's options let pass, the window asks: once for shared station names,
        // once for each configuration whose byte counts differ from its last GSD file.
        QStringList gsdAsked;
        for (const PlanProblem& problem : std::as_const(plan.problems)) {
            if (problem.rule == PlanRule::StationNameTwice && !checks.allowSameNames) {
                if (!prompts_.question(this, t.text(text::PlanAskSameNames)))
                    return;
                // Also keeps the question from coming again for the next pair of equal names in
                // this loop.
                checks.allowSameNames = true;
            } else if (problem.rule == PlanRule::BytesDifferFromGsd &&
                       !gsdAsked.contains(problem.name)) {
                if (!prompts_.question(
                        this, t.text(text::PlanAskGsdChanged).arg(shortExcerpt(problem.name))))
                    return;
                gsdAsked << problem.name;
            }
        }
        // A "no" has already returned, so whatever is in gsdAsked was agreed to, and one entry is
        // enough to set the allowance. The plan is then made again with the answers, and the
        // refusals below are those that remain.
        checks.gsdChanged = !gsdAsked.isEmpty();
        plan = fleet::planFromPicks(picks, state_.Dir_Projects, t, true, checks);
    }
    // One refused converter stops the whole update; the message lists every refusal, not just the
    // first.
    if (!plan.refusals.isEmpty()) {
        QStringList lines;
        for (const fleet::PlantRefusal& refusal : plan.refusals)
            lines << fleet::refusalLine(refusal, t);
        return prompts_.error(this, lines.join(u'\n') + u'\n' + t.text(text::NothingSent));
    }
    // The stages are checked against the number of planned converters, and before the question, so
    // the user is not asked to confirm an update that would then be refused.
    if (const Status guarded = Choices_Rollout->applyTo(settings, int(plan.targets.size()), t);
        !guarded.ok())
        return prompts_.error(this, messageOf(guarded, t));
    if (!prompts_.question(this, question))
        return;
    settings.firmwarePath = masterFirmwarePath(state_.Dir_Master);
    state_.createWorkingFolders();
    Result<std::unique_ptr<QLockFile>> lock =
        fleet::beginRollout(settings, state_.Dir_Data, QStringLiteral("Velmarix"), t);
    if (!lock.ok())
        return prompts_.error(this, lock.error());
    // Held by the window, because this method returns as soon as the work has started; finishJob
    // lets it go.
    updateLock_ = std::move(lock.value());
    job_ = Job::Update;
    QList<PlantRow> waiting;
    for (const fleet::PlantTarget& target : plan.targets) {
        // Each planned address must have a row in the model, as rowOf is dereferenced directly;
        // the picks of updateSelected come from such rows.
        PlantRow r = *model_->rowOf(target.address);
        // Clears what the last job left, so a converter that failed before does not count as
        // failed in the progress of this update.
        r.state = PlantState::NotStarted;
        r.detail.clear();
        waiting << r;
    }
    model_->apply(waiting);
    jobStarted_ = QDateTime::currentMSecsSinceEpoch();
    setWorking(true);
    work_.update(plan.targets, settings, t);
}

// Writes every row that holds an image, whatever the filter hides and whatever is selected.
void PlantWindow::exportTable() {
    QList<ScannedConverter> converters;
    for (const PlantRow& row : model_->rows())
        if (!row.image().isEmpty())
            converters << ScannedConverter{row.address, row.image()};
    const QString proposed =
        joinPath(state_.Dir_Data, scanCsvFileName(remembered_.range, QDate::currentDate()));
    const std::optional<QString> path =
        prompts_.saveFileName(this, proposed, QStringLiteral("CSV (*.csv)"));
    if (!path)
        return;
    // The dialog leaves the overwrite question to us: a plant file is not replaced unasked.
    if (const QFileInfo existing(*path);
        (existing.exists() || existing.isSymLink()) &&
        !prompts_.question(this, state_.Lang_Strings.text(text::GsdOverwrite)))
        return;
    // For a person's spreadsheet; batch, audit and rollout read it back as it is.
    if (const Status written = writeFileAtomically(
            *path, scanCsvForSpreadsheet(converters, platform::spreadsheetListSeparator()));
        !written.ok())
        return prompts_.error(this, messageOf(written, state_.Lang_Strings));
    prompts_.information(
        this, state_.Lang_Strings.text(text::PlantSaved).arg(QDir::toNativeSeparators(*path)));
}

// Runs beside work_ and not through it, so a report can be made while a scan goes on. reporting_
// allows one report at a time, and finishReport clears it.
void PlantWindow::reportPlant() {
    const LangStrings& t = state_.Lang_Strings;
    if (reporting_)
        return;
    if (model_->rows().empty())
        return prompts_.information(this, t.text(text::ReportScanFirst));
    const QString proposed =
        joinPath(state_.Dir_Data,
                 QStringLiteral("report-%1.html").arg(QDate::currentDate().toString(Qt::ISODate)));
    const std::optional<QString> path =
        prompts_.saveFileName(this, proposed, QStringLiteral("HTML (*.html);;PDF (*.pdf)"));
    if (!path)
        return;
    // The dialog leaves the overwrite question to us: a report is not replaced unasked.
    if (const QFileInfo existing(*path); (existing.exists() || existing.isSymLink()) &&
                                         !prompts_.question(this, t.text(text::GsdOverwrite)))
        return;

    // What the window shows now, copied: the rows may change while the report is made.
    report::ReportData data;
    data.made = QDateTime::currentDateTimeUtc();
    data.user = loginName();
    data.host = workstationName();
    data.program = QStringLiteral("velmarix %1").arg(QLatin1String(build::Version_Text));
    data.ranges << remembered_.range;
    QList<report::FoundAddress> found;
    for (const PlantRow& row : model_->rows()) {
        report::FoundAddress f;
        f.address = row.address;
        // A row that holds an image is reported as a converter whatever its last job left as
        // state, such as Failed after an update.
        f.state = row.image().isEmpty() ? row.state : PlantState::Converter;
        f.image = row.image();
        found << f;
    }
    // Only one of the two paths is set: a name ending in .pdf, in either case, asks for PDF, and
    // any other for HTML. The path shown at the end relies on the other being empty.
    report::ReportOutputs outputs;
    (path->endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? outputs.pdf : outputs.html) =
        *path;
    reporting_ = true;
    enableActions();
    L_Progress->setText(t.text(text::ReportMaking));
    // Everything the thread needs is captured by value, the texts and configurations too, so a new
    // scan or a change of language does not reach into a report under way. The lambda is mutable
    // because it adds to `data`.
    reportThreads_.start([this, data = std::move(data), found = std::move(found), outputs,
                          configurations = configurations_, texts = t,
                          records = state_.Dir_Projects,
                          dirData = state_.Dir_Data](std::stop_token) mutable {
        report::addFound(data, {}, found, configurations);
        // The history; one that cannot be read makes no report.
        const Result<report::RecordedHistory> history = report::readRecordedHistory(dirData);
        // Starts as the result of reading the history; if that failed, nothing is written and this
        // status goes on to finishReport.
        Status status = history.status();
        QString manifest;
        if (history.ok()) {
            report::addHistory(data, history.value());
            const Result<report::WrittenReport> written =
                report::writeReport(data, texts, report::ReportLook{stateColour}, outputs, records);
            status = written.ok() ? Status::success() : written.status();
            if (written.ok())
                manifest = written->manifest;
        }
        // Widgets may be touched only from their own thread, so the result is queued to the
        // window's and finishReport runs there.
        QMetaObject::invokeMethod(
            this,
            [this, status, outputs, manifest] {
                // One of the two is empty, so joining them gives the path that was written.
                finishReport(status, outputs.html + outputs.pdf, manifest);
            },
            Qt::QueuedConnection);
    });
}

void PlantWindow::finishReport(const Status& status, const QString& path, const QString& manifest) {
    // Cleared on success and failure alike, before any message, or the report button would stay
    // off. reportWritten follows the message in both cases.
    reporting_ = false;
    enableActions();
    L_Progress->clear();
    if (!status.ok()) {
        prompts_.error(this, messageOf(status, state_.Lang_Strings));
        emit reportWritten(false);
        return;
    }
    prompts_.information(
        this, state_.Lang_Strings.text(text::ReportSaved)
                  .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(manifest)));
    emit reportWritten(true);
}

void PlantWindow::showDetail(const QModelIndex& index) {
    const PlantRow* row = model_->rowAt(filter_->mapToSource(index).row());
    if (!row)
        return;
    QStringList lines;
    // Built from the table's own headings and cell texts, so the detail reads as the row does;
    // empty cells are passed over.
    for (int column = 0; column < PlantTableModel::ColumnCount; ++column)
        if (const QString cell = model_->cellText(*row, column); !cell.isEmpty())
            lines << model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() +
                         QStringLiteral(": ") + cell;
    restore_->showDetail(row->address, lines); // with its history, read off this thread
}

void PlantWindow::keyPressEvent(QKeyEvent* event) {
    // Goes through close(), so Escape meets the same check for running work in closeEvent as the
    // window's own close button.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PlantWindow::closeEvent(QCloseEvent* event) {
    if (work_.busy() || restore_->busy()) {
        // Nothing is left half-done behind a closed window: stop first, then close.
        prompts_.information(this, state_.Lang_Strings.text(text::PlantBusy));
        event->ignore();
        return;
    }
    // The size is saved only when the window really closes; a close that was refused above changes
    // nothing.
    remembered_.width = width();
    remembered_.height = height();
    remember();
    event->accept();
}

} // namespace velmarix::gui
